// The code window's screen and its keys other than the starts: the three windows, the
// view rules, D, B, C and G, and a window opened with no listing.
#include <gtest/gtest.h>

#include "chip/register_table.h"
#include "debug/code_window.h"
#include "debug/code_window_fixture.h"
#include "listing/loader.h"

namespace zintu::test {
namespace {

constexpr uint8_t ordinary = 0x0E;  // yellow on black
constexpr uint8_t highlighted = 0x76;

class CodeWindow : public CodeWindowTest {};

TEST_F(CodeWindow, OpensWithListingLegendAndPhaseLine) {
    open_on(straight_moves(20));
    run();
    EXPECT_EQ(row_text(0).substr(0, 23), "   1   ; straight moves");
    EXPECT_EQ(row_text(2).substr(0, 7), "   3   ");
    EXPECT_EQ(row_text(2).substr(7, 8), "MOVE 0 T");
    EXPECT_EQ(line_in_row(10), 11);
    EXPECT_EQ(h.text(legend_row, legend_col + 1, 72),
              "D=DSP_LOAD R=RUN S=STEP W=SLOW C=CHIP_RST M=MEM B=Break G=Go_Regs /=FIND");
    EXPECT_TRUE(h.attr_span(legend_row, legend_col, 76, 0x71));
    EXPECT_EQ(h.text(phase_row, phase_col, 20), " SCSI BUS FREE      ");
    EXPECT_TRUE(h.attr_span(phase_row, phase_col, 20, 0x38));
    EXPECT_EQ(cursor_line_shown(), 1);
    EXPECT_TRUE(h.attr_span(listing_top_row + 1, listing_left_col, 20, ordinary));
    EXPECT_EQ(h.attr_at(listing_top_row, 0), 0x08);  // the frame in dark grey
    // D has not been pressed, so no line carries the >> marker.
    EXPECT_EQ(marker_line(), 0);
}

TEST_F(CodeWindow, LongTextIsCutAtTheRightEdge) {
    Listing l = straight_moves(1);
    l.plain(std::string(100, 'x'));
    open_on(l);
    run();
    EXPECT_EQ(row_text(4).substr(7), std::string(71, 'x'));
    EXPECT_EQ(h.char_at(listing_top_row + 4, 79), 0xBA);  // the frame stays
}

struct ViewCase {
    const char* name;
    int listing_moves;                  // line_count is moves + 4
    std::vector<uint16_t> keys;
    int cursor, top;
};

class ViewKeys : public CodeWindowTest, public ::testing::WithParamInterface<ViewCase> {};

TEST_P(ViewKeys, MoveCursorAndTopLine) {
    open_on(straight_moves(GetParam().listing_moves));
    for (uint16_t k : GetParam().keys) h.press(k);
    run();
    // The window's own state and the screen are checked separately, so a move that was not redrawn
    // fails as well.
    EXPECT_EQ(code_window.cursor_line, GetParam().cursor);
    EXPECT_EQ(code_window.top_line, GetParam().top);
    EXPECT_EQ(cursor_line_shown(), GetParam().cursor) << h.screen_dump();
    EXPECT_EQ(top_line_shown(), GetParam().top);
}

std::vector<uint16_t> repeat(uint16_t k, int n) { return std::vector<uint16_t>(size_t(n), k); }
std::vector<uint16_t> operator+(std::vector<uint16_t> a, const std::vector<uint16_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// 40 moves: 44 lines; 8 moves: 12 lines.
INSTANTIATE_TEST_SUITE_P(Rules, ViewKeys, ::testing::Values(
    ViewCase{"DownScrollsAtTheBottomRow", 40, repeat(key::down, 11), 12, 2},
    ViewCase{"UpScrollsAtTheTopRow", 40, repeat(key::down, 11) + repeat(key::up, 2), 10, 2},
    ViewCase{"UpStopsAtLineOne", 40, repeat(key::up, 3), 1, 1},
    ViewCase{"DownStopsAtTheLastLine", 8, repeat(key::down, 20), 12, 2},
    ViewCase{"PgUpFromLine12Top2GoesHome", 40, repeat(key::down, 11) + repeat(key::pgup, 1), 1, 1},
    ViewCase{"PgUpGoesBackEleven", 40, repeat(key::pgdn, 2) + repeat(key::down, 3) + repeat(key::pgup, 1), 15, 12},
    ViewCase{"PgUpKeepsTheTopAtOne", 40, repeat(key::down, 14) + repeat(key::pgup, 1), 4, 1},
    ViewCase{"PgDnGoesOnEleven", 40, repeat(key::pgdn, 2), 23, 23},
    ViewCase{"PgDnStopsShortOfTheEnd", 40, repeat(key::pgdn, 5), 34, 34},
    ViewCase{"PgDnNeverMovesInTwelveLines", 8, repeat(key::pgdn, 1), 1, 1},
    ViewCase{"EndInTwelveLines", 8, repeat(key::pgdn, 1) + repeat(key::end, 1), 12, 2},
    ViewCase{"EndShowsTheLastElevenLines", 40, repeat(key::end, 1), 44, 34},
    ViewCase{"EndInViewKeepsTheTop", 8, repeat(key::down, 11) + repeat(key::up, 1) + repeat(key::end, 1), 12, 2},
    ViewCase{"HomeGoesToLineOne", 40, repeat(key::end, 1) + repeat(key::home, 1), 1, 1},
    ViewCase{"HomeWithTopOneKeepsTheView", 40, repeat(key::down, 4) + repeat(key::home, 1), 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// The cursor and top are those expected after Enter has ended the search.
struct SearchCase {
    const char* name;
    std::vector<uint16_t> before;  // keys before the search
    std::string typed;
    int cursor, top;
};

class SearchKey : public CodeWindowTest, public ::testing::WithParamInterface<SearchCase> {};

// 40 moves: line 3 holds MOVE 0, line k + 3 holds MOVE k; 44 lines.
TEST_P(SearchKey, MovesTheCursorAndBringsItIntoView) {
    open_on(straight_moves(40));
    for (uint16_t k : GetParam().before) h.press(k);
    h.press(letter_key('/')).type(GetParam().typed).press(key::enter);
    run();
    EXPECT_EQ(cursor_line_shown(), GetParam().cursor) << h.screen_dump();
    EXPECT_EQ(top_line_shown(), GetParam().top);
}

INSTANTIATE_TEST_SUITE_P(Forms, SearchKey, ::testing::Values(
    SearchCase{"TextOutOfView", {}, "int", 43, 43},
    SearchCase{"TextWrapsPastTheEnd", {key::end}, "move", 1, 1},  // line 1: "; straight moves"
    SearchCase{"TextInView", {}, "MOVE", 3, 1},
    SearchCase{"LineNumber", {}, "30", 30, 30},
    SearchCase{"LineNumberInView", {}, "7", 7, 1},
    SearchCase{"LineNumberBeyondTheListing", {}, "999", 44, 44},
    SearchCase{"ZeroIsLineOne", {key::end}, "0", 1, 1},
    SearchCase{"ExecLineWithoutOne", {key::end}, ">", 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CodeWindow, SearchForTheExecLineAfterD) {
    open_on(straight_moves(40));
    cursor_to(20).key('d').keys({key::home});
    h.press(letter_key('/')).type(">").press(key::enter);
    run();
    EXPECT_EQ(cursor_line_shown(), 20);
    EXPECT_EQ(top_line_shown(), 20);
}

TEST_F(CodeWindow, ReopensWhereItWasLeft) {
    open_on(straight_moves(40));
    // PgDn puts cursor and top on 12 and Down moves the cursor on to 13. Both must survive Esc and
    // the reopening from the menu.
    keys({key::pgdn, key::down, key::esc});
    h.press(letter_key('w')).press(key::enter);  // Window, open Code
    run();
    EXPECT_EQ(cursor_line_shown(), 13);
    EXPECT_EQ(top_line_shown(), 12);
}

TEST_F(CodeWindow, DLoadsDspWithTheCursorLinesAddressWithoutStarting) {
    open_on(straight_moves(4));
    // The log is cleared by a queued check, after the cursor keys and before D, so the accesses of
    // loading and resetting stay out of the trace compared below.
    cursor_to(4).check([&] { recorder.clear(); }).key('D');
    run();
    EXPECT_EQ(chip.starts, 0);
    EXPECT_EQ(marker_line(), 4);
    // Asked for after the run, because the address comes from the listing the program has loaded.
    uint32_t a = address_of(4);
    char dsp[9];
    std::snprintf(dsp, sizeof dsp, "%08x", a);
    EXPECT_EQ(register_value(reg::DSP), dsp);
    // DMODE read and written with manual start, DSP written low byte first, both read back.
    char expected[160];
    // Code at 2000:000c, for example, is physical 0002000c and gives w2c=0c w2d=00 w2e=02 w2f=00.
    // The whole trace is compared, so one access more or a changed order fails.
    std::snprintf(expected, sizeof expected, "r34 w34=01 w2c=%02x w2d=%02x w2e=%02x w2f=%02x r34 r2f r2e r2d r2c",
                  a & 0xFF, (a >> 8) & 0xFF, (a >> 16) & 0xFF, a >> 24);
    EXPECT_EQ(recorder.trace(), expected);
}

TEST_F(CodeWindow, DOnALineWithoutCodeOrAboveTheStartDoesNothing) {
    Listing l;
    l.plain("; no code here").data("00000000", "buffer = {0x01}").plain("").data("00000000", "start:");
    l.code("00000000", "781C0100", "00000000", "MOVE 1 TO TEMP0");
    open_on(l);
    check([&] { recorder.clear(); }).key('d');  // line 1: a comment
    key(0 ? 'x' : 'd');
    cursor_to(2).key('d');                     // line 2: data above the start
    keys({key::down}).key('d');                // line 3: empty
    run();
    // The trace holds reads as well as writes: a refused D must not even read DMODE.
    EXPECT_EQ(recorder.trace(), "");
    EXPECT_EQ(marker_line(), 0);
    EXPECT_EQ(code_window.exec_line, 0);
}

TEST_F(CodeWindow, BTogglesTheCursorLinesBreakpointOnlyOnCode) {
    open_on(straight_moves(4));
    key('b');  // a comment line: nothing
    cursor_to(4).key('b');
    run();
    EXPECT_EQ(row_text(0).substr(7, 3), "; s");
    // The mark replaces the first three letters of the text, MOVE becoming ***E, and the rest of
    // the line stays in place.
    EXPECT_EQ(row_text(3).substr(7, 11), "***E 1 TO T");
}

TEST_F(CodeWindow, ChipResetNeedsASecondC) {
    open_on(straight_moves(4));
    cursor_to(4).key('d');
    check([&] { recorder.clear(); });
    // The first C only asks. Any reset at this point would show up in the writes checked after x.
    key('c').check([&] {
        EXPECT_EQ(box_text(), "If your Sure you want to Reset the Chip\n Press 'C' again");
        EXPECT_EQ(h.attr_at(box_row, box_col), 0x0C);
    });
    key('x').check([&] {
        EXPECT_EQ(recorder.writes(), "");
        EXPECT_EQ(marker_line(), 4);
    });
    // The x has ended the first request, so a full new pair is needed. The two presses may differ
    // in case.
    key('c').key('C');
    run();
    // Looked for inside the writes rather than compared with all of them, so other writes of the
    // reset do not matter here.
    EXPECT_NE(recorder.writes().find("w3b=01 w3b=00"), std::string::npos);  // zt00.rst's software reset
    EXPECT_EQ(marker_line(), 0);
    // The reset takes the marker away but leaves the cursor on its line.
    EXPECT_EQ(cursor_line_shown(), 4);
}

TEST_F(CodeWindow, MOpensTheMemoryWindowOnTheLinesCodeOnlyOnCode) {
    open_on(straight_moves(4));
    key('m');  // a comment line: nothing opens, M is no key of a window
    cursor_to(4).key('m');
    check([&] {
        char title[64];
        std::snprintf(title, sizeof title, " CODE MEM Converted Address = %08x ", address_of(4));
        EXPECT_TRUE(h.on_screen(title)) << h.screen_dump();
        EXPECT_TRUE(h.on_screen("2000:000c >00 01 1c 78")) << h.screen_dump();  // the move, low byte first
    });
    keys({key::esc});
    run();
    EXPECT_FALSE(h.on_screen("CODE MEM"));
    EXPECT_EQ(cursor_line_shown(), 4);
}

TEST_F(CodeWindow, GEntersTheRegisterWindowAndComesBack) {
    open_on(straight_moves(4));
    key('g').check([&] { EXPECT_TRUE(h.attr_span(16, 1, 6, 0x30)) << h.screen_dump(); });  // CTEST0 highlighted
    keys({key::esc}).key('s');  // back in the code window: S is a step again
    chip.on_start([](sim::Siop& s) { StubChip::single_step_to(address_of(4))(s); });
    run();
    EXPECT_EQ(chip.starts, 1);
    EXPECT_EQ(marker_line(), 4);
}

TEST_F(CodeWindow, EscLeavesAndRestoresTheMainScreen) {
    open_on(straight_moves(4));
    keys({key::esc});
    run();
    EXPECT_EQ(h.text(13, 15, 49), "Use cursor keys to highlight, Enter key to select");
    // Character 176 is the light shade of the PC character set, here where the D of the legend
    // stood.
    EXPECT_EQ(h.char_at(legend_row, legend_col + 1), 176);
}

// Window, open Code before any listing: an empty window whose keys touch nothing.
TEST_F(CodeWindow, WithoutAListingNothingIsDrawnAndNothingHappens) {
    // Without open_on there is no T.LIS and no load window to close, so the window is opened from
    // the menu.
    h.press(letter_key('w')).press(key::enter);
    check([&] { recorder.clear(); });
    for (uint16_t k : {key::down, key::end, key::pgdn, key::up, key::pgup, key::home})
        h.press(k);
    key('d').key('b').key('m').key('/');
    check([&] {
        // Only writes are ruled out here; a read of the card would pass.
        EXPECT_EQ(recorder.writes(), "");
        for (int r = 0; r < 11; ++r) EXPECT_EQ(row_text(r), std::string(78, ' ')) << r;
    });
    // An open search prompt would have taken the L, so this box also shows that / opened none.
    key('l').check([&] { EXPECT_EQ(box_text().substr(0, 22), "ERROR:\nNo DSP load yet"); });
    keys({key::esc, key::esc});
    EXPECT_EQ(h.run().status, 0);
}

} // namespace
} // namespace zintu::test
