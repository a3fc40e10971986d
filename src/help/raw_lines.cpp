/*
 * Reads the help files byte by byte in bounded pieces and parses the index's offsets.
 */
#include "help/raw_lines.h"

#include <limits>

namespace zintu {

int read_raw_piece(std::FILE* file, char* buffer, int max_length) {
    int length = 0;
    while (length < max_length) {
        // Kept as an int so that a 0xFF byte is not mistaken for EOF.
        int c = std::getc(file);
        if (c == EOF) break;
        buffer[length++] = c == '\0' ? ' ' : char(c);
        if (c == '\n') break;
    }
    buffer[length] = '\0';
    return length;
}

void skip_rest_of_line(std::FILE* file) {
    int c;
    do c = std::getc(file);
    while (c != EOF && c != '\n');
}

int32_t parse_help_offset(const char* text) {
    while (*text == ' ' || *text == '\t') ++text;
    bool negative = *text == '-';
    if (*text == '-' || *text == '+') ++text;
    int64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
        // Stopping here keeps value from overflowing however many digits follow. The + 1 lets
        // 2147483648 through, which is exact with a minus sign and is held to 2147483647 without
        // one.
        if (value > int64_t(std::numeric_limits<int32_t>::max()) + 1) break;
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}

} // namespace zintu
