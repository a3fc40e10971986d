#pragma once
// The fixed columns of a listing line as read from the file (newline included, tabs
// not expanded): line number from column 0, address field 5-12, instruction words at
// 15, 24 and 33, source text from column 33 (42 for memory-to-memory moves).
#include <cstddef>
#include <cstdint>

#include "platform/hex_digits.h"

namespace zintu {

constexpr int address_column = 5;
constexpr int word1_column = 15;
constexpr int word2_column = 24;
constexpr int brace_equals_column = 32;  // taken as '=' on a brace list's continuation
constexpr int keyword_column = 33;
constexpr int word3_column = 33;
constexpr int long_text_column = 42;
constexpr int table_continue_column = 34;  // a backslash from here on continues a table
constexpr int word_digits = 8;

// A line as read: a NUL-terminated piece of at most 255 characters.
struct RawLine {
    const char* chars;
    int length;

    char at(int column) const { return column < length ? chars[column] : '\0'; }
    // Past the end of the line counts as blank, and so does the newline.
    bool blank(int column) const {
        char c = at(column);
        return c == ' ' || c == '\n' || c == '\0';
    }
    // The text from a column on; empty when the line ends before it.
    const char* from(int column) const { return chars + (column < length ? column : length); }
};

inline bool is_memory_move_class(char first_digit) { return first_digit >= 'C' && first_digit <= 'F'; }
inline int text_column(const RawLine& line) {
    return is_memory_move_class(line.at(word1_column)) ? long_text_column : keyword_column;
}

// The keyword (any case) after the leading blanks and tabs of text, followed by a blank
// or a tab: the position of that blank or tab, else null.
const char* after_keyword(const char* text, const char* keyword);
// EXTERNAL or EXTERN, as after_keyword.
const char* after_extern_keyword(const char* text);

inline const char* skip_blanks_and_tabs(const char* text) {
    while (*text == ' ' || *text == '\t') ++text;
    return text;
}


// The address field's value: its hexadecimal digits from column 5 (at most 8, either
// case, up to the first other character); 0 when column 5 is blank.
uint32_t address_field_value(const RawLine& line);

} // namespace zintu
