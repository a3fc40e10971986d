/*
 * Recognises the keywords of a listing line and reads its address field by plain character tests
 * that stop at the first mismatch, so nothing past a text's terminator is read.
 */
#include "listing/line_layout.h"

namespace zintu {

namespace {

char upper_case(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

} // namespace

const char* after_keyword(const char* text, const char* keyword) {
    const char* p = skip_blanks_and_tabs(text);
    for (; *keyword != '\0'; ++keyword, ++p)
        if (upper_case(*p) != *keyword) return nullptr;
    // Requiring a blank or tab here keeps EXTERN from matching the start of EXTERNAL.
    return *p == ' ' || *p == '\t' ? p : nullptr;
}

const char* after_extern_keyword(const char* text) {
    const char* p = after_keyword(text, "EXTERNAL");
    return p != nullptr ? p : after_keyword(text, "EXTERN");
}

uint32_t address_field_value(const RawLine& line) {
    if (line.blank(address_column)) return 0;
    uint32_t value = 0;
    for (int c = address_column; c < address_column + word_digits; ++c) {
        int d = hex_digit(line.at(c));
        if (d < 0) break;
        value = value << 4 | uint32_t(d);
    }
    return value;
}

} // namespace zintu
