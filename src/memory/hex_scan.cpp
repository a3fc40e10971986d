#include "memory/hex_scan.h"

#include <cctype>

#include "platform/hex_digits.h"

namespace zintu {

namespace {

bool is_blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool is_hex_digit(char c) { return hex_digit(c) >= 0; }

void skip_blanks(const char* text, size_t& p) {
    while (text[p] != '\0' && is_blank(text[p])) ++p;
}

} // namespace

std::optional<uint32_t> scan_hex(const char* text, size_t* pos, int width) {
    size_t p = *pos;
    skip_blanks(text, p);
    size_t end = p + size_t(width > 0 ? width : 0);  // the scan never reads past this
    auto within = [&](size_t q) { return q < end && text[q] != '\0'; };
    size_t q = p;
    bool negative = false;
    if (within(q) && (text[q] == '-' || text[q] == '+')) negative = text[q++] == '-';
    // "0x" is passed over only when a digit follows it inside the width; else the 0 is
    // the number and the x is left where it stands.
    // Each character is looked at only when every one before it lies inside the text.
    bool prefix = within(q) && text[q] == '0' && within(q + 1) && (text[q + 1] == 'x' || text[q + 1] == 'X') &&
                  within(q + 2) && is_hex_digit(text[q + 2]);
    if (prefix) q += 2;
    if (!within(q) || !is_hex_digit(text[q])) return std::nullopt;
    uint32_t value = 0;
    for (; within(q) && is_hex_digit(text[q]); ++q) value = value * 16 + uint32_t(hex_digit(text[q]));
    *pos = q;
    return negative ? 0u - value : value;
}

std::optional<FarPtr> scan_far_address(const char* text) {
    size_t p = 0;
    std::optional<uint32_t> segment = scan_hex(text, &p, 4);
    if (!segment) return std::nullopt;
    skip_blanks(text, p);
    if (text[p] != ':') return std::nullopt;
    ++p;
    std::optional<uint32_t> offset = scan_hex(text, &p, 4);
    if (!offset) return std::nullopt;
    return FarPtr{uint16_t(*segment), uint16_t(*offset)};
}

} // namespace zintu
