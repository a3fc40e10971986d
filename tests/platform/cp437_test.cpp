/*
 * Checks the mapping between code page 437 bytes and Unicode both ways, along with the two
 * fallbacks for a byte's glyph. A table pins known glyphs, and loops over the byte range then
 * check properties that a table of samples would miss.
 */
#include "platform/cp437.h"

#include <gtest/gtest.h>

namespace zintu {
namespace {

struct GlyphCase {
    uint8_t byte;
    char32_t code_point;
    // Letter of the terminal's line-drawing set. Double and single lines share one, so 201 and 218
    // both give 'l'.
    char line_drawing;  // 0: none
};

const GlyphCase glyph_cases[] = {
    {201, U'\u2554', 'l'}, {187, U'\u2557', 'k'}, {205, U'\u2550', 'q'}, {186, U'\u2551', 'x'},
    {200, U'\u255A', 'm'}, {188, U'\u255D', 'j'}, {176, U'\u2591', 'a'}, {177, U'\u2592', 'a'},
    {178, U'\u2593', 'a'}, {219, U'\u2588', '0'}, {196, U'\u2500', 'q'}, {179, U'\u2502', 'x'},
    {218, U'\u250C', 'l'}, {197, U'\u253C', 'n'}, {0x01, U'\u263A', 0},  {0x03, U'\u2665', '\0'},
    {0x7F, U'\u2302', 0},  {0x80, U'\u00C7', 0},  {0x81, U'\u00FC', 0},  {0xE0, U'\u03B1', 0},
    {0xE1, U'\u00DF', 0},  {0xFE, U'\u25A0', '0'}, {0xFF, U'\u00A0', 0}, {'A', U'A', 0},
    {' ', U' ', 0},        {0x00, U' ', 0},
};

TEST(Cp437, GlyphsAndLineDrawingOfKnownBytes) {
    for (const GlyphCase& c : glyph_cases) {
        EXPECT_EQ(cp437_to_unicode(c.byte), c.code_point) << "byte " << int(c.byte);
        EXPECT_EQ(cp437_fallback(c.byte).line_drawing, c.line_drawing) << "byte " << int(c.byte);
    }
}

TEST(Cp437, EveryByteHasItsOwnGlyphAndComesBackFromIt) {
    // Byte 0 is left out because it shows as a space, as the table above has it, and a space goes
    // back to byte 32.
    for (int b = 1; b < 256; ++b) {
        char32_t cp = cp437_to_unicode(uint8_t(b));
        EXPECT_GE(cp, U' ') << "byte " << b;
        EXPECT_EQ(unicode_to_cp437(cp), b) << "byte " << b;
    }
}

TEST(Cp437, CodePointsWithoutAByte) {
    // The control codes have no byte because the bytes of those values show glyphs: 0x7F is
    // U+2302, so U+007F itself gives -1.
    for (char32_t cp : {U'\u20AC', U'\u00E3', U'\n', U'\x1b', U'\x7f', char32_t(0x10FFFF)})
        EXPECT_EQ(unicode_to_cp437(cp), -1) << std::hex << uint32_t(cp);
}

TEST(Cp437, AsciiFallbackIsAlwaysPrintableAscii) {
    for (int b = 0; b < 256; ++b) {
        char a = cp437_fallback(uint8_t(b)).ascii;
        EXPECT_GE(a, 0x20) << "byte " << b;
        EXPECT_LT(a, 0x7F) << "byte " << b;
    }
    EXPECT_EQ(cp437_fallback(0x82).ascii, 'e');
    EXPECT_EQ(cp437_fallback(205).ascii, '=');
    EXPECT_EQ(cp437_fallback('x').ascii, 'x');
}

} // namespace
} // namespace zintu
