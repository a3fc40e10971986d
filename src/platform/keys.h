#pragma once
// BIOS key words: scan code in the high byte, character in the low byte (US layout).
#include <cstdint>

namespace zintu {

namespace scan {
constexpr uint8_t esc = 0x01;
constexpr uint8_t backspace = 0x0E;
constexpr uint8_t tab = 0x0F;
constexpr uint8_t enter = 0x1C;
constexpr uint8_t space = 0x39;
constexpr uint8_t slash = 0x35;
constexpr uint8_t f1 = 0x3B;
constexpr uint8_t home = 0x47;
constexpr uint8_t up = 0x48;
constexpr uint8_t pgup = 0x49;
constexpr uint8_t left = 0x4B;
constexpr uint8_t right = 0x4D;
constexpr uint8_t end = 0x4F;
constexpr uint8_t down = 0x50;
constexpr uint8_t pgdn = 0x51;
constexpr uint8_t ins = 0x52;
constexpr uint8_t del = 0x53;
// Letter keys (either case, with or without Shift, Ctrl or Alt).
constexpr uint8_t q = 0x10, w = 0x11, e = 0x12, r = 0x13, t = 0x14, y = 0x15, u = 0x16, i = 0x17, o = 0x18,
                  p = 0x19;
constexpr uint8_t a = 0x1E, s = 0x1F, d = 0x20, f = 0x21, g = 0x22, h = 0x23, j = 0x24, k = 0x25, l = 0x26;
constexpr uint8_t z = 0x2C, x = 0x2D, c = 0x2E, v = 0x2F, b = 0x30, n = 0x31, m = 0x32;
} // namespace scan

namespace key {
constexpr uint16_t esc = 0x011B;
constexpr uint16_t backspace = 0x0E08;
constexpr uint16_t tab = 0x0F09;
constexpr uint16_t enter = 0x1C0D;
constexpr uint16_t space = 0x3920;
constexpr uint16_t f1 = 0x3B00;
constexpr uint16_t home = 0x4700;
constexpr uint16_t up = 0x4800;
constexpr uint16_t pgup = 0x4900;
constexpr uint16_t left = 0x4B00;
constexpr uint16_t right = 0x4D00;
constexpr uint16_t end = 0x4F00;
constexpr uint16_t down = 0x5000;
constexpr uint16_t pgdn = 0x5100;
constexpr uint16_t ins = 0x5200;
constexpr uint16_t del = 0x5300;
} // namespace key

inline uint8_t scan_code_of(uint16_t key_word) { return uint8_t(key_word >> 8); }
inline uint8_t char_of(uint16_t key_word) { return uint8_t(key_word & 0xFF); }

// The key word the US keyboard gives for a typed byte 0x00-0x7F: letters and
// punctuation with or without Shift, control bytes as Ctrl with the letter (Ctrl+A is
// 0x1E01), 0x08 and 0x7F as Backspace, CR and LF as Enter, 0x1B as Esc. 0 for a byte
// no key gives.
uint16_t key_word_for_char(uint8_t c);

// The key word of Alt with the key that types c: the key's scan code and character 0
// (digits and - = have their own Alt scan codes).
uint16_t alt_key_word(uint8_t c);

// Scan code of the key that types c (either case for letters), 0 when none.
uint8_t scan_code_for_char(uint8_t c);

} // namespace zintu
