#include "platform/terminal_colors.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "platform/terminal_cursor.h"

namespace zintu {
namespace {

struct LookCase {
    uint8_t attribute;
    TerminalPalette palette;
    bool terminal_blinks;
    TerminalLook look;
};

constexpr auto none = TerminalPalette::none;
constexpr auto eight = TerminalPalette::eight;
constexpr auto sixteen = TerminalPalette::sixteen;

// foreground, background, bold, blink, reverse
const LookCase look_cases[] = {
    {0x07, sixteen, true, {7, 0, false, false, false}},    // light grey on black
    {0x07, eight, true, {7, 0, false, false, false}},
    {0x1F, sixteen, true, {15, 4, false, false, false}},   // white on blue: red and blue swap
    {0x1F, eight, true, {7, 4, true, false, false}},
    {0x4E, sixteen, true, {11, 1, false, false, false}},   // yellow on red
    {0x4E, eight, true, {3, 1, true, false, false}},
    {0x0C, sixteen, true, {9, 0, false, false, false}},    // light red
    {0x0C, eight, true, {1, 0, true, false, false}},
    {0x08, sixteen, true, {8, 0, false, false, false}},    // dark grey
    {0x08, eight, true, {0, 0, true, false, false}},
    {0x30, sixteen, true, {0, 6, false, false, false}},    // black on cyan
    {0x62, sixteen, true, {2, 3, false, false, false}},    // green on brown
    {0x15, eight, true, {5, 4, false, false, false}},      // magenta on blue
    {0x8A, sixteen, true, {10, 0, false, true, false}},    // blinking light green
    {0x8A, sixteen, false, {10, 0, false, false, false}},  // ... where nothing blinks
    {0x8A, eight, true, {2, 0, true, true, false}},
    {0x07, none, true, {-1, -1, false, false, false}},
    {0x70, none, true, {-1, -1, false, false, true}},
    {0x0F, none, true, {-1, -1, true, false, false}},
    {0x71, none, true, {-1, -1, false, false, true}},      // blue on light grey: the bar
    {0x17, none, true, {-1, -1, false, false, false}},     // light grey on blue: its highlight
    {0x1E, none, true, {-1, -1, true, false, false}},      // yellow on blue
    {0x30, none, true, {-1, -1, false, false, true}},      // black on cyan
    {0x47, none, true, {-1, -1, false, false, false}},     // light grey on red
    {0xF0, none, true, {-1, -1, false, true, true}},
    {0xF0, none, false, {-1, -1, false, false, true}},
};

TEST(TerminalColors, AttributesBecomeColoursBoldBlinkAndReverse) {
    for (const LookCase& c : look_cases) {
        TerminalLook got = terminal_look(c.attribute, c.palette, c.terminal_blinks);
        SCOPED_TRACE(testing::Message() << "attribute 0x" << std::hex << int(c.attribute) << " palette "
                                        << int(c.palette) << " blinks " << c.terminal_blinks);
        EXPECT_EQ(got.foreground, c.look.foreground);
        EXPECT_EQ(got.background, c.look.background);
        EXPECT_EQ(got.bold, c.look.bold);
        EXPECT_EQ(got.blink, c.look.blink);
        EXPECT_EQ(got.reverse, c.look.reverse);
    }
}

TEST(TerminalColors, PcColourOrderSwapsRedAndBlue) {
    const int expected[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    for (int pc = 0; pc < 8; ++pc) EXPECT_EQ(curses_color(pc), expected[pc]) << pc;
}

// Every colour combination has a pair of its own within the pairs counted, and plain
// light grey on black is pair 0, the default colours.
TEST(TerminalColors, EachCombinationHasItsOwnPair) {
    for (TerminalPalette palette : {eight, sixteen}) {
        std::map<std::pair<int, int>, int> pair_of_colours;
        std::set<int> pairs;
        for (int attribute = 0; attribute < 0x80; ++attribute) {
            TerminalLook look = terminal_look(uint8_t(attribute), palette, false);
            int pair = color_pair_of(look, palette);
            EXPECT_GE(pair, 0);
            EXPECT_LT(pair, color_pair_count(palette));
            auto [it, fresh] = pair_of_colours.emplace(std::make_pair(look.foreground, look.background), pair);
            EXPECT_EQ(it->second, pair);
            if (fresh) {
                EXPECT_TRUE(pairs.insert(pair).second) << "pair " << pair << " given twice";
            }
        }
        EXPECT_EQ(color_pair_of(terminal_look(0x07, palette, false), palette), 0);
        EXPECT_EQ(int(pairs.size()), color_pair_count(palette));
    }
    EXPECT_EQ(color_pair_of(terminal_look(0x70, none, false), none), 0);
}

TEST(TerminalCursor, ScanLinesGiveThreeStyles) {
    struct Case {
        int start, end, style;
    };
    const Case cases[] = {
        {6, 7, 3}, {7, 7, 3}, {5, 7, 3},  // underline
        {4, 7, 1}, {0, 7, 1}, {2, 7, 1},  // lower half and full block
        {0, 4, 5}, {1, 3, 5},             // upper half block
        {0x20, 0, 0}, {0x26, 7, 0},       // the cursor-off bit
    };
    for (const Case& c : cases)
        EXPECT_EQ(cursor_style(c.start, c.end), c.style) << c.start << "-" << c.end;
}

} // namespace
} // namespace zintu
