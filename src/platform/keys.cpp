/*
 * Makes BIOS key words from typed bytes with one table of the US layout. Plain and Ctrl words
 * carry the byte under the scan code found there, Alt words carry 0. Bytes and keys that break the
 * pattern are answered before the table is searched.
 */
#include "platform/keys.h"

#include <cctype>

namespace zintu {

namespace {

struct KeyCap {
    char plain;
    char shifted;
    uint8_t scan;
};

// The US layout, key by key.
constexpr KeyCap key_caps[] = {
    {'1', '!', 0x02}, {'2', '@', 0x03}, {'3', '#', 0x04}, {'4', '$', 0x05},
    {'5', '%', 0x06}, {'6', '^', 0x07}, {'7', '&', 0x08}, {'8', '*', 0x09},
    {'9', '(', 0x0A}, {'0', ')', 0x0B}, {'-', '_', 0x0C}, {'=', '+', 0x0D},
    {'q', 'Q', 0x10}, {'w', 'W', 0x11}, {'e', 'E', 0x12}, {'r', 'R', 0x13},
    {'t', 'T', 0x14}, {'y', 'Y', 0x15}, {'u', 'U', 0x16}, {'i', 'I', 0x17},
    {'o', 'O', 0x18}, {'p', 'P', 0x19}, {'[', '{', 0x1A}, {']', '}', 0x1B},
    {'a', 'A', 0x1E}, {'s', 'S', 0x1F}, {'d', 'D', 0x20}, {'f', 'F', 0x21},
    {'g', 'G', 0x22}, {'h', 'H', 0x23}, {'j', 'J', 0x24}, {'k', 'K', 0x25},
    {'l', 'L', 0x26}, {';', ':', 0x27}, {'\'', '"', 0x28}, {'`', '~', 0x29},
    {'\\', '|', 0x2B}, {'z', 'Z', 0x2C}, {'x', 'X', 0x2D}, {'c', 'C', 0x2E},
    {'v', 'V', 0x2F}, {'b', 'B', 0x30}, {'n', 'N', 0x31}, {'m', 'M', 0x32},
    {',', '<', 0x33}, {'.', '>', 0x34}, {'/', '?', 0x35}, {' ', ' ', 0x39},
};

} // namespace

uint8_t scan_code_for_char(uint8_t c) {
    for (const KeyCap& cap : key_caps) {
        if (cap.plain == char(c) || cap.shifted == char(c)) return cap.scan;
    }
    return 0;
}

uint16_t key_word_for_char(uint8_t c) {
    // The bytes for Backspace, Tab and Enter also lie in the Ctrl+letter range below, so they must
    // be caught first: 0x08 would otherwise come out as Ctrl+H, 0x2308.
    switch (c) {
    case 0x08:
    case 0x7F: return key::backspace;
    case 0x09: return key::tab;
    case 0x0A:
    case 0x0D: return key::enter;
    case 0x1B: return key::esc;
    case 0x00: return 0x0300;  // Ctrl+@
    case 0x1C: return 0x2B1C;  // Ctrl+backslash
    case 0x1D: return 0x1B1D;  // Ctrl+]
    case 0x1E: return 0x071E;  // Ctrl+^
    case 0x1F: return 0x0C1F;  // Ctrl+_
    default: break;
    }
    // 0x03 becomes 'c', scan code 0x2E, so the word is 0x2E03.
    if (c >= 0x01 && c <= 0x1A) return uint16_t(scan_code_for_char(uint8_t('a' + c - 1)) << 8 | c);
    uint8_t scan = scan_code_for_char(c);
    // Without the test a byte such as 0x80 would give 0x0080, which is not 0 and would pass for a
    // key.
    return scan == 0 ? 0 : uint16_t(scan << 8 | c);
}

uint16_t alt_key_word(uint8_t c) {
    // '1' gives 0x7800 and '9' gives 0x8000.
    if (c >= '1' && c <= '9') return uint16_t((0x78 + c - '1') << 8);
    if (c == '0') return 0x8100;
    if (c == '-') return 0x8200;
    if (c == '=') return 0x8300;
    return uint16_t(scan_code_for_char(c) << 8);
}

} // namespace zintu
