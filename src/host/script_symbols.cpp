#include "host/script_symbols.h"

#include <bit>
#include <cctype>
#include <string_view>

#include "listing/loaded_listing.h"
#include "listing/loader.h"

namespace zintu::script_symbols {

namespace {

bool name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

std::string_view past_blanks(std::string_view text) {
    size_t at = text.find_first_not_of(" \t");
    return at == std::string_view::npos ? std::string_view() : text.substr(at);
}

// The text without its comment and trailing blanks.
std::string_view code_part(std::string_view text) {
    text = text.substr(0, text.find(';'));
    size_t end = text.find_last_not_of(" \t");
    return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

bool starts_table(std::string_view text) {
    constexpr std::string_view keyword = "TABLE";
    if (text.size() <= keyword.size()) return false;
    for (size_t k = 0; k < keyword.size(); ++k)
        if (std::toupper(static_cast<unsigned char>(text[k])) != keyword[k]) return false;
    return text[keyword.size()] == ' ' || text[keyword.size()] == '\t';
}

// Whether the text starts with the name as a whole word, followed (past blanks) by '='.
bool defines(std::string_view text, const std::string& name) {
    if (text.substr(0, name.size()) != name || (text.size() > name.size() && name_char(text[name.size()]))) return false;
    std::string_view rest = past_blanks(text.substr(name.size()));
    return !rest.empty() && rest[0] == '=';
}

} // namespace

std::optional<uint32_t> address(const std::string& name) { return symbol_address(name); }

// The entries follow their TABLE line, each but the last ending in '\'; offsets count
// over the whole table area, 8 bytes an entry, as the loader lays them out.
std::optional<uint32_t> table_entry(const std::string& name) {
    bool in_table = false;
    uint32_t entries = 0;
    for (uint16_t n = 1; n <= listing.line_count; ++n) {
        std::string_view text = past_blanks(code_part(line_text(n)));
        if (starts_table(text)) {
            in_table = true;
            continue;
        }
        if (!in_table || text.empty()) continue;
        if (defines(text, name)) return uint32_t(table_area_segment) * 16 + table_entry_size * entries;
        ++entries;
        in_table = text.back() == '\\';
    }
    return std::nullopt;
}

std::optional<uint32_t> entry(const std::string& name) {
    const Symbol* label = find_label(name);
    return label != nullptr && label->entry ? label->address : std::nullopt;
}

std::optional<uint32_t> absolute(const std::string& name) {
    const Symbol* s = find_symbol(name);
    return s != nullptr && s->kind == SymbolKind::absolute ? s->value : std::nullopt;
}

std::vector<SymbolUse> uses(const std::string& name) {
    const Symbol* s = find_symbol(name);
    return s != nullptr ? s->uses : std::vector<SymbolUse>{};
}

uint32_t patched(uint32_t word, const SymbolUse& use, uint32_t value) {
    if (use.field == 0) return word;
    int shift = std::countr_zero(use.field);
    return (word & ~use.field) | ((value << shift) & use.field);
}

uint32_t image_start() { return uint32_t(script_image_segment) * 16; }
uint32_t image_size() { return listing.emit_ptr.physical() - image_start(); }
bool in_image(uint32_t physical) { return physical >= image_start() && physical - image_start() < image_size(); }

namespace {

// A transfer (JUMP, CALL) or an I/O instruction (SELECT, WAIT RESELECT) with its
// relative bit: its address word is a distance, which a move leaves as it is.
bool takes_it_relative(uint32_t first_word) {
    constexpr uint32_t transfer_relative = 0x00800000, io_relative = 0x04000000;
    switch (first_word >> 30) {
    case 1: return (first_word & io_relative) != 0;
    case 2: return (first_word & transfer_relative) != 0;
    default: return false;
    }
}

} // namespace

std::vector<uint32_t> relocations() {
    std::vector<uint32_t> sites;
    for (const Symbol& s : listing_symbols.symbols) {
        if (!s.address || !in_image(*s.address)) continue;
        for (const SymbolUse& use : s.uses) {
            FarPtr code = line_code_address(use.line);
            uint32_t words[2];
            if (use.field != 0xFFFFFFFF || code.is_null() || !read_code_words(code, words)) continue;
            if (!takes_it_relative(words[0]) && in_image(use.address)) sites.push_back(use.address);
        }
    }
    return sites;
}

} // namespace zintu::script_symbols
