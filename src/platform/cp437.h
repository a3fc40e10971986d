#pragma once
// The PC's character set (code page 437) as the terminal shows it: the Unicode glyph of
// every byte, and for terminals without Unicode the line-drawing set or plain ASCII.
#include <cstdint>
#include <string>

namespace zintu {

// The Unicode code point of a screen byte, 0x00-0x1F as the PC's glyphs (smileys,
// card suits, arrows), 0x7F the house, 0xFF a no-break space.
char32_t cp437_to_unicode(uint8_t byte);

// The screen byte that shows this code point, or -1 when there is none. Plain ASCII
// maps to itself; control code points have none.
int unicode_to_cp437(char32_t code_point);

// Appends the UTF-8 bytes of a code point.
void append_utf8(std::string& out, char32_t code_point);

// How a byte is drawn where only ASCII and the terminal's line-drawing set exist.
struct AsciiGlyph {
    char line_drawing;  // the line-drawing set's letter ('l' is the upper left corner), 0 for none
    char ascii;         // the printable ASCII character when the set is missing
};
AsciiGlyph cp437_fallback(uint8_t byte);

} // namespace zintu
