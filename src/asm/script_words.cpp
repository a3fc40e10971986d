#include "asm/script_words.h"

#include <array>
#include <cctype>
#include <string>

#include "chip/register_table.h"

namespace zintu::assembler {

namespace {

struct NamedCode {
    const char* name;
    uint8_t code;
};

constexpr std::array<NamedCode, 6> phases{{
    {"DATA_OUT", 0}, {"DATA_IN", 1}, {"CMD", 2}, {"STATUS", 3}, {"MSG_OUT", 6}, {"MSG_IN", 7},
}};

struct NamedOperator {
    const char* word;
    MoveOperator op;
};
constexpr std::array<NamedOperator, 11> operators{{
    {"SHL", {1, false}}, {"OR", {2, true}}, {"|", {2, true}}, {"XOR", {3, true}}, {"^", {3, true}},
    {"AND", {4, true}}, {"&", {4, true}}, {"SHR", {5, false}}, {"ADD", {6, true}}, {"+", {6, true}},
    {"ADDC", {7, true}},
}};

struct NamedBit {
    const char* name;
    uint32_t bit;
};
constexpr std::array<NamedBit, 3> signals{{{"ATN", 0x008}, {"ACK", 0x040}, {"TARGET", 0x200}}};

constexpr std::array<const char*, 24> keywords{{
    "ABSOLUTE", "EXTERN", "EXTERNAL", "TABLE", "ID", "MOVE", "MEMORY", "FROM", "TO", "PTR", "REL",
    "SELECT", "WAIT", "DISCONNECT", "RESELECT", "SET", "CLEAR", "JUMP", "CALL", "RETURN", "INT",
    "IF", "WHEN", "NOT",
}};
constexpr std::array<const char*, 2> more_keywords{{"MASK", "SFBR"}};

std::string_view trimmed_mnemonic(int k) {
    std::string_view m = register_mnemonics[k];
    while (!m.empty() && m.back() == ' ') m.remove_suffix(1);
    return m;
}

} // namespace

bool same_word(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::optional<uint8_t> phase_code(std::string_view name) {
    for (const NamedCode& p : phases)
        if (same_word(name, p.name)) return p.code;
    return std::nullopt;
}

const char* phase_name(uint8_t code) {
    for (const NamedCode& p : phases)
        if (p.code == code) return p.name;
    return "?";
}

std::optional<RegisterByte> register_byte(std::string_view name) {
    for (int k = 0; k < register_count; ++k) {
        std::string_view m = trimmed_mnemonic(k);
        const RegisterDef& def = register_table[size_t(k)];
        if (same_word(name, m)) return RegisterByte{def.chip_offset, def.width > 1, def.width};
        if (def.width > 1 && name.size() == m.size() + 1 && same_word(name.substr(0, m.size()), m)) {
            int byte = name.back() - '0';
            if (byte >= 0 && byte < def.width) return RegisterByte{uint8_t(def.chip_offset + byte), false, 1};
        }
    }
    return std::nullopt;
}

std::optional<MoveOperator> move_operator(std::string_view word) {
    for (const NamedOperator& o : operators)
        if (same_word(word, o.word)) return o.op;
    return std::nullopt;
}

std::optional<uint32_t> signal_bit(std::string_view name) {
    for (const NamedBit& s : signals)
        if (same_word(name, s.name)) return s.bit;
    return std::nullopt;
}

bool is_reserved_word(std::string_view name) {
    for (const char* k : keywords)
        if (same_word(name, k)) return true;
    for (const char* k : more_keywords)
        if (same_word(name, k)) return true;
    return phase_code(name) || register_byte(name) || move_operator(name) || signal_bit(name);
}

} // namespace zintu::assembler
