#include "listing/instruction.h"

#include "listing/image.h"
#include "listing/line_layout.h"
#include "listing/symbol_names.h"
#include "listing/symbol_scan.h"
#include "platform/little_endian.h"

namespace zintu {

namespace {

constexpr uint32_t relative_jump_bit = 0x00800000;  // jumps and calls: target relative to DSP
constexpr uint32_t io_no_alternative_mask = 0x06000000;  // I/O: relative or table-indirect

// Eight hexadecimal digits (either case) from text; false when any is missing.
bool read_word(const char* text, uint32_t& word) {
    uint32_t value = 0;
    for (int i = 0; i < word_digits; ++i) {
        int d = hex_digit(text[i]);  // stops at the terminator: nothing past it is read
        if (d < 0) return false;
        value = value << 4 | uint32_t(d);
    }
    word = value;
    return true;
}

// The word after the previous one and its separating column, unless the text ends there.
bool read_next_word(const char* previous, uint32_t& word) {
    return previous[word_digits] != '\0' && read_word(previous + word_digits + 1, word);
}

} // namespace

const char* operand_text(uint16_t n, int k) {
    const char* p = line_text(n);
    for (int i = 0; i < k; ++i) {
        while (*p != '\0' && *p != ',') ++p;
        if (*p == ',') ++p;
    }
    p = skip_blanks_and_tabs(p);
    while ((p[0] == 'P' || p[0] == 'p') && (p[1] == 'T' || p[1] == 't') && (p[2] == 'R' || p[2] == 'r') &&
           p[3] == ' ')
        p = skip_blanks_and_tabs(p + 4);
    return p;
}

namespace {

// A run of equal characters, then '=', blank or tab in the declaration and the end of
// a name in the operand.
bool names_match(const char* declared, const char* operand) {
    int j = 0;
    while (declared[j] != '\0' && declared[j] == operand[j]) ++j;
    return j > 0 && name_rule::ends_declared_name(declared[j]) && name_rule::ends_operand_name(operand[j]);
}

void index_line(NameIndex& index, uint16_t i, const char* text) {
    std::string_view name = indexed_name(text);
    if (!name.empty()) index.add(name, DeclaredName{i, text});
}

void build_declaration_index(ListingLoad& load) {
    DeclarationIndex& index = load.declarations;
    if (index.built || listing.start_line == 0) return;
    for (uint16_t i = 1; i < listing.start_line; ++i) {
        if (!listing.line_code_addr[i].is_null()) index_line(index.with_code, i, declaration_text(i, false));
        else index_line(index.absolute, i, declaration_text(i, true));
    }
    index.built = true;
}

// The first declaring line whose name the operand matches, or 0. Only a declaration
// whose name is a prefix of the operand that ends where a declared name may end can
// match, so those prefixes are all that need looking up; and a prefix can only be a
// name while its characters occur in names.
uint16_t find_declaration(const NameIndex& index, const char* operand) {
    uint16_t found = 0;
    for (size_t k = 0;; ++k) {
        uint8_t kind = name_rule::class_of(operand[k]);
        if (kind != 0) {
            for (const DeclaredName& d : index.find(std::string_view(operand, k))) {
                if (found != 0 && d.line >= found) break;
                if (names_match(d.text, operand)) {
                    found = d.line;
                    break;
                }
            }
        }
        if (operand[k] == '\0' || (kind & name_rule::ends_declaration) || !index.in_a_name(operand[k])) break;
    }
    return found;
}

} // namespace

bool apply_start_rule(ListingLoad& load, uint16_t n) {
    if (listing.start_line != 0) return true;
    listing.start_line = n;
    return align_emit(load);
}

uint32_t relocate_to_start(uint32_t word) {
    return word + listing.line_code_addr[listing.start_line].physical();
}

uint32_t resolve_operand(ListingLoad& load, uint32_t word, uint16_t n, int k) {
    const char* operand = operand_text(n, k);
    if (*operand >= '0' && *operand <= '9') return word;
    build_declaration_index(load);
    if (uint16_t i = find_declaration(load.declarations.with_code, operand)) {
        FarPtr declared = listing.line_code_addr[i];
        return declared.physical() + word - word_before(load, declared);
    }
    if (find_declaration(load.declarations.absolute, operand) != 0) return word;
    return relocate_to_start(word);
}

void build_instruction(ListingLoad& load, const char* text, uint16_t n) {
    uint32_t words[3] = {};
    char kind = text[0];
    bool memory_move = is_memory_move_class(kind);
    bool complete = read_word(text, words[0]) && read_next_word(text, words[1]) &&
                    (!memory_move || read_next_word(text + word_digits + 1, words[2]));
    if (!complete) {
        load.failed_line = n;
        end_load(load, LoadEnd::bad_instruction);
        return;
    }
    if (!apply_start_rule(load, n)) return;
    listing.line_code_addr[n] = listing.emit_ptr;

    if (kind == '8') {
        if ((words[0] & relative_jump_bit) == 0) words[1] = relocate_to_start(words[1]);
    } else if (kind == '0' || kind == '2') {
        words[1] = resolve_operand(load, words[1], n, 1);
    } else if (kind >= '4' && kind <= '7') {
        if ((words[0] & io_no_alternative_mask) == 0) words[1] = relocate_to_start(words[1]);
    } else if (memory_move) {
        words[1] = resolve_operand(load, words[1], n, 1);
        words[2] = resolve_operand(load, words[2], n, 2);
    }

    uint8_t bytes[memory_move_bytes];
    uint32_t count = memory_move ? memory_move_bytes : instruction_bytes;
    for (uint32_t w = 0; w < count / 4; ++w) put_le32(bytes + 4 * w, words[w]);
    if (!emit_bytes(load, bytes, count)) listing.line_code_addr[n] = FarPtr{};
    else note_operand_uses(load, n, words);
}

} // namespace zintu
