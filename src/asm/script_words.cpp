/*
 * Answers what a fixed word of the script language means, and proposes near spellings for a word
 * that is none. The arrays at the top feed one table, built and sorted at the first lookup and
 * read-only from then on; the query functions share its binary search and each reads its own part
 * of the entry found. Suggestions don't use that table: they gather candidates of the wanted kind
 * from the arrays and the chip's register table and hand them to the spelling comparison.
 */
#include "asm/script_words.h"

#include <array>
#include <algorithm>
#include <compare>
#include <string>
#include <vector>

#include "chip/register_table.h"
#include "platform/nearest_word.h"

namespace zintu::assembler {

namespace {

struct NamedCode {
    const char* name;
    uint8_t code;
};

// Codes 4 and 5 are absent because SCSI reserves those two phases.
constexpr std::array<NamedCode, 6> phases{{
    {"DATA_OUT", 0}, {"DATA_IN", 1}, {"CMD", 2}, {"STATUS", 3}, {"MSG_OUT", 6}, {"MSG_IN", 7},
}};

struct NamedOperator {
    const char* word;
    MoveOperator op;
};
// A symbol carries the same operator as its word, so OR and | encode alike.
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

// The stated size has to match the list: a size too large leaves null pointers at the end, which
// the WordTable constructor would try to turn into strings.
constexpr std::array<const char*, 28> keywords{{
    "ABSOLUTE", "EXTERN", "EXTERNAL", "TABLE", "ID", "MOVE", "MEMORY", "FROM", "TO", "PTR", "REL",
    "SELECT", "WAIT", "DISCONNECT", "RESELECT", "SET", "CLEAR", "JUMP", "CALL", "RETURN", "INT",
    "IF", "WHEN", "NOT", "NOP", "ARCH", "PROC", "ENTRY",
}};
constexpr std::array<const char*, 2> more_keywords{{"MASK", "SFBR"}};

// What may begin a statement, for suggestions.
constexpr std::array<const char*, 19> statement_words{{
    "MOVE", "SELECT", "RESELECT", "WAIT", "SET", "CLEAR", "JUMP", "CALL", "RETURN", "INT", "NOP",
    "DISCONNECT", "ABSOLUTE", "EXTERN", "EXTERNAL", "TABLE", "ARCH", "PROC", "ENTRY",
}};

std::string_view trimmed_mnemonic(int k) {
    std::string_view m = register_mnemonics[k];
    while (!m.empty() && m.back() == ' ') m.remove_suffix(1);
    return m;
}

char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// What a word is, for every word the language knows, by its upper-case spelling.
struct WordInfo {
    // A plain keyword leaves the four fields empty; its presence in the table is what makes it
    // reserved.
    std::optional<uint8_t> phase;
    std::optional<RegisterByte> register_byte;
    std::optional<MoveOperator> move_operator;
    std::optional<uint32_t> signal;
};

constexpr size_t longest_word = 16;

// A word of up to 16 characters in upper case, packed into two numbers: quick to
// compare and to sort.
struct WordKey {
    uint64_t high = 0, low = 0;
    auto operator<=>(const WordKey&) const = default;
};

// The first character goes in the top byte, so numeric order is spelling order and unused bytes
// stay zero: "or" gives high 0x4F52000000000000 and low 0. A word too long for a key gives
// nothing.
std::optional<WordKey> key_of(std::string_view word) {
    if (word.size() > longest_word) return std::nullopt;
    WordKey key;
    for (size_t i = 0; i < word.size(); ++i) {
        uint64_t c = uint8_t(upper(word[i]));
        if (i < 8) key.high |= c << (56 - 8 * i);
        else key.low |= c << (56 - 8 * (i - 8));
    }
    return key;
}

class WordTable {
public:
    WordTable() {
        for (const char* k : keywords) entry(k);
        for (const char* k : more_keywords) entry(k);
        for (const NamedCode& p : phases) entry(p.name).phase = p.code;
        for (const NamedOperator& o : operators) entry(o.word).move_operator = o.op;
        for (const NamedBit& b : signals) entry(b.name).signal = b.bit;
        for (int k = 0; k < register_count; ++k) {
            const RegisterDef& def = register_table[size_t(k)];
            std::string name(trimmed_mnemonic(k));
            // A wide register goes in under its bare name too, flagged so that a caller can tell
            // the byte number is absent. With width 4 and offset n, the names ending in 0 to 3
            // then get offsets n to n + 3, each one byte wide.
            entry(name).register_byte = RegisterByte{def.chip_offset, def.width > 1, def.width};
            for (int byte = 0; def.width > 1 && byte < def.width; ++byte)
                entry(name + char('0' + byte)).register_byte = RegisterByte{uint8_t(def.chip_offset + byte), false, 1};
        }
        // find() searches by halves, so the sort must come after the last entry().
        std::sort(words_.begin(), words_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    }

    const WordInfo* find(std::string_view word) const {
        std::optional<WordKey> key = key_of(word);
        if (!key) return nullptr;
        auto it = std::lower_bound(words_.begin(), words_.end(), *key,
                                   [](const auto& entry, const WordKey& k) { return entry.first < k; });
        // lower_bound stops at the first key not below the one sought, which may belong to a
        // different word.
        return it != words_.end() && it->first == *key ? &it->second : nullptr;
    }

private:
    // Added before the table is sorted; a word named twice gets one entry.
    WordInfo& entry(const std::string& word) {
        // Dereferenced unchecked, so a word added to the arrays must fit in 16 characters. The
        // reference returned holds until the next entry(), which may move the vector's elements.
        WordKey key = *key_of(word);
        for (auto& e : words_)
            if (e.first == key) return e.second;
        return words_.emplace_back(key, WordInfo{}).second;
    }
    std::vector<std::pair<WordKey, WordInfo>> words_;
};

const WordTable& word_table() {
    // Built on the first call; the pointers find() returns stay valid because the table doesn't
    // change afterwards.
    static const WordTable table;
    return table;
}

} // namespace

// Empty both for an unknown word and for a known one that is no phase, such as MOVE.
std::optional<uint8_t> phase_code(std::string_view name) {
    const WordInfo* w = word_table().find(name);
    return w ? w->phase : std::nullopt;
}

std::optional<RegisterByte> register_byte(std::string_view name) {
    const WordInfo* w = word_table().find(name);
    return w ? w->register_byte : std::nullopt;
}

std::optional<MoveOperator> move_operator(std::string_view word) {
    const WordInfo* w = word_table().find(word);
    return w ? w->move_operator : std::nullopt;
}

std::optional<uint32_t> signal_bit(std::string_view name) {
    const WordInfo* w = word_table().find(name);
    return w ? w->signal : std::nullopt;
}

bool is_reserved_word(std::string_view name) { return word_table().find(name) != nullptr; }

std::string nearest_words(std::string_view word, WordKind kind) {
    std::vector<std::string> candidates;
    switch (kind) {
    case WordKind::phase:
        for (const NamedCode& p : phases) candidates.emplace_back(p.name);
        break;
    case WordKind::mnemonic:
        for (const char* w : statement_words) candidates.emplace_back(w);
        break;
    case WordKind::register_byte:
        for (int k = 0; k < register_count; ++k) {
            const RegisterDef& def = register_table[size_t(k)];
            std::string name(trimmed_mnemonic(k));
            // A wide register is offered by its bytes, since its bare name stands for no single
            // byte.
            if (def.width == 1) candidates.push_back(name);
            for (int byte = 0; def.width > 1 && byte < def.width; ++byte) candidates.push_back(name + char('0' + byte));
        }
        break;
    }
    std::vector<std::string_view> nearest = nearest_word_list(word, {candidates.begin(), candidates.end()});
    // Four at most: the bytes of one register (SRTCHA9 is any of SRTCHA0 to SRTCHA3).
    if (nearest.empty() || nearest.size() > 4) return {};
    std::sort(nearest.begin(), nearest.end());
    return alternatives(nearest);
}

std::string not_a_register(std::string_view word) {
    std::string nearest = nearest_words(word, WordKind::register_byte);
    // Appended piece by piece: GCC 12 misreads a literal plus a temporary string (-Wrestrict).
    std::string text = "'";
    text.append(word).append("' is not a register of this SIOP");
    if (!nearest.empty()) text.append(" (did you mean ").append(nearest).append("?)");
    return text;
}

} // namespace zintu::assembler
