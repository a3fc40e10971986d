#include "host/script_symbols.h"

#include <cctype>
#include <cstdlib>
#include <string_view>

#include "listing/loaded_listing.h"

namespace zintu {

namespace {

bool name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

std::string_view past_blanks(std::string_view text) {
    size_t at = text.find_first_not_of(" \t");
    return at == std::string_view::npos ? std::string_view() : text.substr(at);
}

// The text without its comment.
std::string_view code_part(std::string_view text) { return text.substr(0, text.find(';')); }

// The word at the text's start, in any case, followed by a blank: the rest of the text.
std::optional<std::string_view> after_keyword(std::string_view text, std::string_view keyword) {
    text = past_blanks(text);
    if (text.size() <= keyword.size()) return std::nullopt;
    for (size_t k = 0; k < keyword.size(); ++k)
        if (std::toupper(static_cast<unsigned char>(text[k])) != keyword[k]) return std::nullopt;
    if (text[keyword.size()] != ' ' && text[keyword.size()] != '\t') return std::nullopt;
    return past_blanks(text.substr(keyword.size()));
}

// Whether the text starts with the name as a whole word, followed (past blanks) by `mark`.
bool declares(std::string_view text, const std::string& name, char mark) {
    if (text.substr(0, name.size()) != name || (text.size() > name.size() && name_char(text[name.size()]))) return false;
    std::string_view rest = past_blanks(text.substr(name.size()));
    return !rest.empty() && rest[0] == mark;
}

// The words of an instruction's text that are names (numbers left out), in order.
std::vector<std::string_view> names_in(std::string_view text) {
    std::vector<std::string_view> names;
    for (size_t at = 0; at < text.size();) {
        if (!name_char(text[at])) {
            ++at;
            continue;
        }
        size_t end = at;
        while (end < text.size() && name_char(text[end])) ++end;
        if (!std::isdigit(static_cast<unsigned char>(text[at]))) names.push_back(text.substr(at, end - at));
        at = end;
    }
    return names;
}

} // namespace

std::vector<ListingLabel> listing_labels() {
    std::vector<ListingLabel> labels;
    for (uint16_t n = 1; n <= listing.line_count; ++n) {
        std::string_view text = past_blanks(line_text(n));
        size_t end = 0;
        while (end < text.size() && name_char(text[end])) ++end;
        if (end == 0 || end >= text.size() || text[end] != ':' || std::isdigit(static_cast<unsigned char>(text[0])))
            continue;
        FarPtr code = line_code_address(n);
        if (code.is_null()) continue;
        labels.push_back({std::string(text.substr(0, end)), code.physical()});
    }
    return labels;
}

namespace script_symbols {

std::optional<uint32_t> address(const std::string& name) {
    for (uint16_t n = 1; n <= listing.line_count; ++n) {
        std::string_view text = past_blanks(line_text(n));
        if (std::optional<std::string_view> rest = after_keyword(text, "EXTERN")) text = *rest;
        if (!declares(text, name, ':') && !declares(text, name, '=')) continue;
        FarPtr code = line_code_address(n);
        if (!code.is_null()) return code.physical();
    }
    return std::nullopt;
}

// The entries follow their TABLE line, each but the last ending in '\'; offsets count
// over the whole table area, 8 bytes an entry, as the loader lays them out.
std::optional<uint32_t> table_entry(const std::string& name) {
    bool in_table = false;
    uint32_t entries = 0;
    for (uint16_t n = 1; n <= listing.line_count; ++n) {
        std::string_view text = past_blanks(code_part(line_text(n)));
        if (after_keyword(text, "TABLE")) {
            in_table = true;
            continue;
        }
        if (!in_table || text.empty()) continue;
        if (declares(text, name, '=')) return uint32_t(table_area_segment) * 16 + 8 * entries;
        ++entries;
        in_table = text.find_last_not_of(" \t") != std::string_view::npos && text[text.find_last_not_of(" \t")] == '\\';
    }
    return std::nullopt;
}

std::optional<uint32_t> entry(const std::string& name) {
    for (uint16_t n = 1; n <= listing.line_count; ++n) {
        std::optional<std::string_view> rest = after_keyword(code_part(line_text(n)), "ENTRY");
        if (!rest) continue;
        std::string_view named = *rest;
        named = named.substr(0, named.find_first_of(" \t"));
        if (named == name) return address(name);
    }
    return std::nullopt;
}

std::optional<uint32_t> absolute(const std::string& name) {
    for (uint16_t n = 1; n <= listing.line_count; ++n) {
        std::optional<std::string_view> rest = after_keyword(code_part(line_text(n)), "ABSOLUTE");
        if (!rest || !declares(*rest, name, '=')) continue;
        std::string value(past_blanks(rest->substr(rest->find('=') + 1)));
        char* end = nullptr;
        unsigned long long v = std::strtoull(value.c_str(), &end, 0);
        if (end != value.c_str() && v <= 0xFFFFFFFFull) return uint32_t(v);
    }
    return std::nullopt;
}

std::vector<uint32_t> use_sites(const std::string& name) {
    std::vector<uint32_t> sites;
    for (uint16_t n = listing.start_line; n != 0 && n < listing.line_count; ++n) {
        FarPtr code = line_code_address(n);
        uint32_t words[2];
        if (code.is_null() || !read_code_words(code, words)) continue;
        std::vector<std::string_view> names = names_in(code_part(line_text(n)));
        bool memory_move = (words[0] >> 30) == 3;
        for (size_t k = 0; k < names.size(); ++k) {
            if (names[k] != name) continue;
            bool destination = memory_move && k + 1 == names.size();
            sites.push_back(code.physical() + (destination ? 8 : 4));
        }
    }
    return sites;
}

} // namespace script_symbols
} // namespace zintu
