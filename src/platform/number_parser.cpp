#include "platform/number_parser.h"

#include "platform/hex_digits.h"

namespace zintu {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// A digit's value in the bases read here (8, 10, 16); above any base for other characters.
int digit_value(char c) {
    int d = hex_digit(c);
    return d < 0 ? 99 : d;
}

// As the C library's formatted input of a long in the base: blanks, an optional sign,
// the longest run of digits; 0 when no digit stands there. Kept modulo 2^32.
uint32_t scan_long(const char* p, int base) {
    while (is_blank(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    bool prefixed = p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && digit_value(p[2]) < 16;
    if (base == 16 && prefixed) p += 2;  // the library's hexadecimal input takes a 0x too
    uint32_t value = 0;
    for (; digit_value(*p) < base; ++p) value = value * uint32_t(base) + uint32_t(digit_value(*p));
    return negative ? 0u - value : value;
}

uint32_t scan_binary(const char* p) {
    uint32_t value = 0;
    for (; *p == '0' || *p == '1'; ++p) value = value << 1 | uint32_t(*p - '0');
    return value;
}

} // namespace

int32_t parse_number(const char* text) {
    const char* p = text;
    while (is_blank(*p)) ++p;
    if (*p == '?') return 63;
    uint32_t sign = 1;
    if (*p == '-') {
        sign = 0xFFFFFFFFu;
        ++p;
    }
    uint32_t value;
    if (*p == '0') {
        ++p;
        if (*p == 'x') value = scan_long(p + 1, 16);
        else if (*p == 'b') value = scan_binary(p + 1);
        else value = scan_long(p, 8);
    } else {
        value = scan_long(p, 10);
    }
    return int32_t(value * sign);
}

} // namespace zintu
