#include "listing/symbol_scan.h"

#include <charconv>

#include "listing/instruction.h"
#include "listing/line_layout.h"
#include "listing/symbol_names.h"
#include "listing/symbols.h"

namespace zintu {

namespace {

constexpr uint32_t whole_word = 0xFFFFFFFF;
constexpr uint32_t low_24_bits = 0x00FFFFFF;
constexpr uint32_t id_field = 0x00FF0000;

// The instruction forms whose operands fill fields of their words, told by the first word.
enum class Form { none, block_move, table_move, memory_move, select, table_select, wait_reselect, transfer };

Form form_of(uint32_t w) {
    uint32_t opcode = w >> 27 & 7;
    switch (w >> 30) {
    case 0: return (w & 0x10000000) != 0 ? Form::table_move : Form::block_move;
    case 1:
        if (opcode == 0) return (w & 0x02000000) != 0 ? Form::table_select : Form::select;
        return opcode == 2 ? Form::wait_reselect : Form::none;
    case 2: return opcode == 0 || opcode == 1 || opcode == 3 ? Form::transfer : Form::none;  // JUMP, CALL, INT
    default: return Form::memory_move;
    }
}

// Which word and bits the operand after k commas fills, per form.
struct OperandField {
    Form form;
    int operand;
    uint8_t word;
    uint32_t field;
};
constexpr OperandField operand_fields[] = {
    {Form::block_move, 0, 0, low_24_bits},    {Form::block_move, 1, 1, whole_word},   // count, address
    {Form::table_move, 0, 1, low_24_bits},                                            // table offset
    {Form::memory_move, 0, 0, low_24_bits},   {Form::memory_move, 1, 1, whole_word},  // count, source
    {Form::memory_move, 2, 2, whole_word},                                            // destination
    {Form::select, 0, 0, id_field},           {Form::select, 1, 1, whole_word},       // ID field, alternative
    {Form::table_select, 0, 0, low_24_bits},  {Form::table_select, 1, 1, whole_word}, // table offset, alternative
    {Form::wait_reselect, 0, 1, whole_word},                                          // alternative
    {Form::transfer, 0, 1, whole_word},                                               // target or vector
};

// The words before the first operand, per form: each slot one of its '|'-separated
// words, any letter case; a slot beginning with '?' may be missing.
struct OperandPrefix {
    Form form;
    const char* slots[3];
};
constexpr OperandPrefix operand_prefixes[] = {
    {Form::block_move, {"MOVE"}},
    {Form::table_move, {"MOVE", "FROM"}},
    {Form::memory_move, {"MOVE", "MEMORY"}},
    {Form::select, {"SELECT|RESELECT", "?ATN"}},
    {Form::table_select, {"SELECT|RESELECT", "?ATN", "FROM"}},
    {Form::wait_reselect, {"WAIT", "RESELECT|SELECT"}},
    {Form::transfer, {"JUMP|CALL|INT|INTFLY"}},
};

char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// Past one of the slot's words and the blanks after it; null when none stands at p.
const char* past_slot_word(const char* p, std::string_view slot) {
    while (!slot.empty()) {
        std::string_view word = slot.substr(0, slot.find('|'));
        size_t k = 0;
        while (k < word.size() && upper(p[k]) == word[k]) ++k;
        if (k == word.size() && (p[k] == ' ' || p[k] == '\t')) return skip_blanks_and_tabs(p + k);
        slot.remove_prefix(std::min(slot.size(), word.size() + 1));
    }
    return nullptr;
}

// The first operand: past a label the line begins with and the form's words.
const char* first_operand(uint16_t n, Form form) {
    const char* p = skip_blanks_and_tabs(line_text(n));
    std::string_view label = declared_name_at(p);
    if (const char* after = skip_blanks_and_tabs(p + label.size()); !label.empty() && *after == ':')
        p = skip_blanks_and_tabs(after + 1);
    for (const OperandPrefix& prefix : operand_prefixes) {
        if (prefix.form != form) continue;
        for (const char* slot : prefix.slots) {
            if (slot == nullptr) break;
            bool optional = slot[0] == '?';
            const char* past = past_slot_word(p, optional ? slot + 1 : slot);
            if (past != nullptr) p = past;
            else if (!optional) return nullptr;
        }
        return p;
    }
    return nullptr;
}

// The name an operand begins with (inside REL() for a relative one); empty for a number.
std::string_view operand_name(const char* p) {
    if (upper(p[0]) == 'R' && upper(p[1]) == 'E' && upper(p[2]) == 'L' && p[3] == '(') p = skip_blanks_and_tabs(p + 4);
    size_t end = 0;
    while (!name_rule::ends_operand_name(p[end]) && p[end] != ')') ++end;
    std::string_view name(p, end);
    return is_symbol_name(name) ? name : std::string_view{};
}

// ---- declarations ----

// A number as scripts write them: 0x or 0X hexadecimal, 0b or 0B binary, a leading 0
// octal, else decimal; p is moved past it. None when it has more than 32 bits.
std::optional<uint32_t> number_at(const char*& p) {
    int base = 10;
    const char* digits = p;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) base = 16, digits = p + 2;
    else if (p[0] == '0' && (p[1] == 'b' || p[1] == 'B')) base = 2, digits = p + 2;
    else if (p[0] == '0') base = 8;
    const char* end = digits;
    while (*end != '\0' && *end != ' ' && *end != '\t' && *end != ';' && *end != '+' && *end != '-') ++end;
    uint32_t value = 0;
    auto [stop, error] = std::from_chars(digits, end, value, base);
    if (error != std::errc{} || stop != end) return std::nullopt;
    p = end;
    return value;
}

// An ABSOLUTE's value after its '=': a number, or an earlier ABSOLUTE with a value,
// then any number of "+ n" or "- n", up to a comment or the end of the line.
std::optional<uint32_t> absolute_value(const char* p, const SymbolState& known) {
    p = skip_blanks_and_tabs(p);
    std::optional<uint32_t> value;
    if (*p >= '0' && *p <= '9') {
        value = number_at(p);
    } else if (std::string_view name = operand_name(p); !name.empty()) {
        auto found = known.by_name.find(name);
        if (found != known.by_name.end() && known.symbols[found->second].kind == SymbolKind::absolute)
            value = known.symbols[found->second].value;
        p += name.size();
    }
    while (value) {
        p = skip_blanks_and_tabs(p);
        if (*p != '+' && *p != '-') break;
        bool minus = *p == '-';
        p = skip_blanks_and_tabs(p + 1);
        std::optional<uint32_t> n = number_at(p);
        if (!n) return std::nullopt;
        *value = minus ? *value - *n : *value + *n;
    }
    p = skip_blanks_and_tabs(p);
    return *p == '\0' || *p == ';' ? value : std::nullopt;
}

// The text after a declared name and the blanks that follow it.
const char* after_name(const char* text, std::string_view name) {
    return skip_blanks_and_tabs(text + name.size());
}

class Collector {
public:
    Collector(SymbolState& state) : state_(state) {}

    void line(uint16_t i) {
        const char* text = skip_blanks_and_tabs(line_text(i));
        FarPtr code = listing.line_code_addr[i];
        if (const char* after = after_keyword(text, "ENTRY")) {
            entries_.push_back(declared_name_at(skip_blanks_and_tabs(after)));
        } else if (const char* absolute = declaration_text(i, true); absolute != nullptr && code.is_null()) {
            std::string_view name = declared_name_at(absolute);
            const char* rest = after_name(absolute, name);
            if (*rest == '=') add(name, SymbolKind::absolute, i, std::nullopt, absolute_value(rest + 1, state_));
        } else if (code.is_null()) {
            return;
        } else if (const char* external = after_extern_keyword(text)) {
            std::string_view name = declared_name_at(skip_blanks_and_tabs(external));
            const char* declared = declaration_text(i, false);
            bool loader_takes_it = !indexed_name(declared).empty() && (listing.start_line == 0 || i < listing.start_line);
            bool has_bytes = *after_name(declared, name) == '=';
            add(name, SymbolKind::external, i, loader_takes_it || has_bytes ? std::optional(code.physical()) : std::nullopt);
        } else if (std::string_view label = label_name(i, text); !label.empty()) {
            add(label, SymbolKind::label, i, code.physical());
        } else if (std::string_view name = declared_name_at(text); *after_name(text, name) == '=') {
            add(name, SymbolKind::definition, i, code.physical());
        }
    }

    void finish(const std::vector<ListingLoad::NotedUse>& uses) {
        for (std::string_view name : entries_)
            if (Symbol* s = named(name); s != nullptr && s->kind == SymbolKind::label) s->entry = true;
        for (const ListingLoad::NotedUse& u : uses)
            if (Symbol* s = named(u.name)) s->uses.push_back(u.use);
    }

private:
    // A label at or after the start line: "name:" or "PROC name:", blanks allowed
    // before the ':'. Every PROC after the first is exported like an ENTRY.
    std::string_view label_name(uint16_t i, const char* text) {
        if (listing.start_line == 0 || i < listing.start_line) return {};
        const char* proc = after_keyword(text, "PROC");
        const char* p = proc != nullptr ? skip_blanks_and_tabs(proc) : text;
        std::string_view name = declared_name_at(p);
        if (name.empty() || *after_name(p, name) != ':') return {};
        if (proc != nullptr && procs_++ > 0) entries_.push_back(name);
        return name;
    }

    void add(std::string_view name, SymbolKind kind, uint16_t line, std::optional<uint32_t> address,
             std::optional<uint32_t> value = std::nullopt) {
        if (name.empty() || state_.by_name.count(name) != 0) return;  // the first declaration holds
        state_.by_name.emplace(std::string(name), state_.symbols.size());
        state_.symbols.push_back(Symbol{std::string(name), kind, line, address, value, false, {}});
    }

    Symbol* named(std::string_view name) {
        auto found = state_.by_name.find(name);
        return found == state_.by_name.end() ? nullptr : &state_.symbols[found->second];
    }

    SymbolState& state_;
    std::vector<std::string_view> entries_;
    int procs_ = 0;
};

} // namespace

const char* declaration_text(uint16_t line, bool absolute) {
    const char* text = skip_blanks_and_tabs(zintu::line_text(line));
    const char* after = absolute ? after_keyword(text, "ABSOLUTE") : after_extern_keyword(text);
    if (after != nullptr) return skip_blanks_and_tabs(after);
    return absolute ? nullptr : text;
}

std::string_view indexed_name(const char* text) {
    if (text == nullptr || (*text >= '0' && *text <= '9')) return {};
    const char* end = text;
    while (*end != '\0' && !name_rule::ends_declared_name(*end)) ++end;
    if (*end == '\0') return {};  // a name that nothing ends matches no operand
    return std::string_view(text, size_t(end - text));
}

void note_operand_uses(ListingLoad& load, uint16_t n, const uint32_t words[3]) {
    Form form = form_of(words[0]);
    if (form == Form::none) return;
    uint32_t at = listing.line_code_addr[n].physical();
    for (const OperandField& f : operand_fields) {
        if (f.form != form) continue;
        const char* operand = f.operand == 0 ? first_operand(n, form) : operand_text(n, f.operand);
        if (operand == nullptr) continue;
        std::string_view name = operand_name(operand);
        if (!name.empty()) load.noted_uses.push_back({name, SymbolUse{n, f.word, at + 4u * f.word, f.field}});
    }
}

void collect_symbols(ListingLoad& load) {
    SymbolState state;
    Collector collector(state);
    for (uint16_t i = 1; i <= listing.line_count; ++i) collector.line(i);
    collector.finish(load.noted_uses);
    listing_symbols = std::move(state);
}

} // namespace zintu
