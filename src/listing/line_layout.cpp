#include "listing/line_layout.h"

#include <cctype>

namespace zintu {

bool is_memory_move_class(char first_digit) { return first_digit >= 'C' && first_digit <= 'F'; }

int text_column(const RawLine& line) {
    return is_memory_move_class(line.at(word1_column)) ? long_text_column : keyword_column;
}

const char* skip_blanks_and_tabs(const char* text) {
    while (*text == ' ' || *text == '\t') ++text;
    return text;
}

const char* after_keyword(const char* text, const char* keyword) {
    const char* p = skip_blanks_and_tabs(text);
    for (; *keyword != '\0'; ++keyword, ++p)
        if (std::toupper(static_cast<unsigned char>(*p)) != *keyword) return nullptr;
    return *p == ' ' || *p == '\t' ? p : nullptr;
}

const char* after_extern_keyword(const char* text) {
    const char* p = after_keyword(text, "EXTERNAL");
    return p != nullptr ? p : after_keyword(text, "EXTERN");
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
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
