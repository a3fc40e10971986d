/*
 * Checks the window functions by what they leave on an 80 x 25 screen: characters, attributes and
 * cursor, read back through a Harness that also queues the keys. The fixture starts the screen
 * before each test, and the tests on covering and restoring first fill it with dots, so a cell
 * that is not put back stands out. Windows are opened, written to and closed in differing orders,
 * because the result depends on which one lies on top. Positions passed to the write functions
 * count from the window's inside, while those passed to the Harness count from the screen's top
 * left corner.
 */
#include <gtest/gtest.h>

#include "screen/video.h"
#include "screen/window.h"
#include "support/harness.h"

namespace zintu {
namespace {

using test::Harness;

class Windows : public ::testing::Test {
protected:
    void SetUp() override { h.start_screen(); }

    // Fills the whole screen with one character so that restores are visible.
    void paint_background(uint8_t ch) {
        // The cursor is set anew for each row, and each write fills exactly that row's 80 cells.
        for (int r = 0; r < 25; ++r) {
            set_cursor(0, r, 0);
            write_cells(0, ch, 0x07, 80);
        }
    }

    Harness h;
};

TEST_F(Windows, BorderedWindowDrawsDoubleFrameAroundClearedInside) {
    paint_background('.');
    // The arguments after the flags are row, column, inside width, inside height, inside attribute
    // and frame attribute. The frame lies outside the given size: 4 x 2 inside takes columns 3 to
    // 8 and rows 2 to 5, with the inside starting at row 3, column 4.
    WindowHandle w = wn_open(0, 2, 3, 4, 2, 0x1E, 0x4F);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(h.char_at(2, 3), 201);
    EXPECT_EQ(h.char_at(2, 8), 187);
    EXPECT_EQ(h.char_at(5, 3), 200);
    EXPECT_EQ(h.char_at(5, 8), 188);
    for (int c = 4; c <= 7; ++c) EXPECT_EQ(h.char_at(2, c), 205);
    EXPECT_EQ(h.char_at(3, 3), 186);
    EXPECT_EQ(h.char_at(4, 8), 186);
    EXPECT_EQ(h.attr_at(2, 3), 0x4F);
    EXPECT_EQ(h.text(3, 4, 4), "    ");
    EXPECT_TRUE(h.attr_span(3, 4, 4, 0x1E));
    // One cell right of the frame and one row below it are still background, so nothing is drawn
    // past the corner at row 5, column 8.
    EXPECT_EQ(h.char_at(2, 9), '.');
    EXPECT_EQ(h.char_at(6, 3), '.');
}

TEST_F(Windows, BorderlessWindowCoversOnlyItsSize) {
    paint_background('.');
    // Without a border the given position is the first inside cell, so the window is just row 24,
    // columns 0 to 9.
    WindowHandle w = wn_open(page_no_border, 24, 0, 10, 1, 0x70, 0x70);
    wn_puts(w, 0, 0, "0123456789ABC");  // cut at the right edge
    EXPECT_EQ(h.text(24, 0, 11), "0123456789.");
    EXPECT_TRUE(h.attr_span(24, 0, 10, 0x70));
}

TEST_F(Windows, GrowingWindowEndsLikeAPlainOne) {
    paint_background('.');
    WindowHandle w = wn_open(page_growing, 5, 5, 10, 3, 0x70, 0x07);
    // The finished frame spans 3 + 2 rows from 5 and 10 + 2 columns from 5, which puts its last
    // corner at row 9, column 16.
    EXPECT_EQ(h.char_at(5, 5), 201);
    EXPECT_EQ(h.char_at(9, 16), 188);
    EXPECT_EQ(h.text(6, 6, 10), std::string(10, ' '));
    EXPECT_EQ(h.char_at(4, 5), '.');  // the animation leaves nothing outside the frame
    EXPECT_EQ(h.char_at(10, 5), '.');
    wn_close(w);
    EXPECT_EQ(h.text(7, 5, 12), std::string(12, '.'));
}

TEST_F(Windows, ClosingInAnyOrderRestoresWhatLayBeneath) {
    paint_background('.');
    // The three overlap in part: a covers rows 5 to 9 and columns 5 to 14, b rows 7 to 11 and
    // columns 10 to 19, c row 8 and columns 2 to 11. So c crosses both of the others, and b hides
    // a's lower right part.
    WindowHandle a = wn_open(page_no_border, 5, 5, 10, 5, 0x11, 0x11);
    wn_clr(a);
    wn_printf(a, "AAAAAAAAAA");
    WindowHandle b = wn_open(page_no_border, 7, 10, 10, 5, 0x22, 0x22);
    wn_printf(b, "BBBBBBBBBB");
    WindowHandle c = wn_open(page_no_border, 8, 2, 10, 1, 0x33, 0x33);
    wn_printf(c, "CCCCCCCCCC");

    wn_close(b);  // the middle one: a's corner shows again, c stays on top
    EXPECT_EQ(h.text(7, 5, 10), "          ");
    // Column 15 was covered by b alone, a ending at column 14, so the background comes back here.
    EXPECT_EQ(h.char_at(7, 15), '.');
    EXPECT_EQ(h.text(8, 2, 10), "CCCCCCCCCC");
    EXPECT_EQ(h.attr_at(7, 9), 0x11);

    wn_close(a);  // under c, a's cells become the background again
    EXPECT_EQ(h.text(5, 5, 10), std::string(10, '.'));
    EXPECT_EQ(h.text(8, 2, 10), "CCCCCCCCCC");
    wn_close(c);
    // With the last window closed no cell may differ from the painted background, whatever the
    // order of closing.
    for (int r = 0; r < 25; ++r) EXPECT_EQ(h.text(r), std::string(80, '.')) << r;
}

TEST_F(Windows, OutputToACoveredWindowBringsItToTheTop) {
    paint_background('.');
    // Here a takes rows 0 to 2 and columns 0 to 9, b rows 1 to 3 and columns 2 to 11, so b hides
    // all but the first two letters of "lower" when it opens.
    WindowHandle a = wn_open(page_no_border, 0, 0, 10, 3, 0x11, 0x11);
    wn_puts(a, 1, 0, "lower");
    WindowHandle b = wn_open(page_no_border, 1, 2, 10, 3, 0x22, 0x22);
    wn_puts(b, 0, 0, "upper");
    wn_puts(a, 1, 8, "xy");  // a comes up, with what b hid of it
    // The text b had covered must come back along with the two new letters at columns 8 and 9;
    // writing only the new cells would leave b's "upper" in the row.
    EXPECT_EQ(h.text(1, 0, 10), "lower   xy");
    EXPECT_EQ(h.attr_at(2, 2), 0x11);
    EXPECT_EQ(h.attr_at(1, 10), 0x22);  // what a does not cover of b stays
    EXPECT_EQ(h.attr_at(3, 2), 0x22);
    wn_close(a);  // b shows whole again
    EXPECT_EQ(h.text(1, 2, 10), "upper     ");
    EXPECT_EQ(h.text(0, 0, 10), std::string(10, '.'));
    wn_close(b);
    EXPECT_EQ(h.text(1, 0, 12), std::string(12, '.'));
}

TEST_F(Windows, WindowBeyondTheScreenEdgeIsClipped) {
    paint_background('.');
    // Columns 1 to 80 are asked for and the screen ends at 79, so one column is cut off; rows 16
    // to 24 just fit.
    WindowHandle w = wn_open(page_no_border, 16, 1, 80, 9, 0x03, 0x03);
    ASSERT_NE(w, nullptr);
    // Inside column 70 is screen column 71, which leaves room for nine of the ten digits.
    wn_puts(w, 8, 70, "0123456789");
    EXPECT_EQ(h.text(24, 71, 9), "012345678");
    EXPECT_EQ(h.char_at(15, 0), '.');
    EXPECT_EQ(h.char_at(16, 0), '.');
    wn_close(w);
    EXPECT_EQ(h.text(24), std::string(80, '.'));
}

TEST_F(Windows, PrintfScrollsWrapsOrDropsAtTheEdges) {
    WindowHandle w = wn_open(page_no_border, 0, 0, 5, 3, 0x07, 0x07);
    wn_printf(w, "abcdefg");
    EXPECT_EQ(h.text(0, 0, 5), "abcde");
    EXPECT_EQ(h.text(1, 0, 5), "fg   ");
    // The cursor stands after "fg" on the second row, so "1" goes to the third, and "2" and "3"
    // scroll once each. That pushes out "abcde" and then "fg".
    wn_printf(w, "\n1\n2\n3");  // the inside scrolls up at the bottom
    EXPECT_EQ(h.text(0, 0, 5), "1    ");
    EXPECT_EQ(h.text(1, 0, 5), "2    ");
    EXPECT_EQ(h.text(2, 0, 5), "3    ");
    // With wrapping off, what passes the right edge is lost and does not run on, so the "2" on the
    // next row must survive.
    wn_wrap(w, 0);
    wn_locate(w, 0, 0);
    wn_printf(w, "vwxyz-dropped");
    EXPECT_EQ(h.text(0, 0, 5), "vwxyz");
    EXPECT_EQ(h.text(1, 0, 5), "2    ");
}

TEST_F(Windows, PrintfTakesAtMost255Characters) {
    WindowHandle w = wn_open(page_no_border, 0, 0, 80, 5, 0x07, 0x07);
    std::string long_text(300, 'x');
    wn_printf(w, "%s", long_text.c_str());
    EXPECT_EQ(h.text(3, 0, 16), std::string(15, 'x') + " ");  // 255 = 3 x 80 + 15
}

TEST_F(Windows, TitleIsCentredOnTheTopFrameLine) {
    WindowHandle w = wn_open(0, 0, 0, 20, 2, 0x17, 0x17);
    wn_title(w, " Hello ");
    // The frame line is 22 cells wide: (22 - 7) / 2 rounds down to column 7, and for "Hi" (22 - 2)
    // / 2 gives column 10.
    EXPECT_EQ(h.text(0, 7, 7), " Hello ");
    wn_title(w, "Hi");  // a shorter title leaves no trace of the longer one
    EXPECT_EQ(h.char_at(0, 7), 205);
    EXPECT_EQ(h.text(0, 10, 2), "Hi");
}

TEST_F(Windows, CursorFollowsTheWindowOnlyWhenSynced) {
    WindowHandle w = wn_open(0, 2, 1, 76, 5, 0x71, 0x70);
    // Row 25 is one below the last screen row, 24, and stands for a hidden cursor.
    EXPECT_EQ(get_cursor(0).row, 25);  // opening hides the cursor
    wn_locate(w, 3, 2);
    EXPECT_EQ(get_cursor(0).row, 25);
    wn_sync(w, 1);
    // The frame takes row 2 and column 1, so the inside starts at row 3, column 2; position 3, 2
    // within it is row 6, column 4 on the screen.
    EXPECT_EQ(get_cursor(0).row, 6);
    EXPECT_EQ(get_cursor(0).col, 4);
    wn_printf(w, "ab");
    EXPECT_EQ(get_cursor(0).col, 6);
}

TEST_F(Windows, CloseRestoresTheCursorOfTheMomentOfOpening) {
    // The position must be set before wn_open, since that is the moment whose cursor wn_close
    // brings back, despite the moves made in between.
    set_cursor(0, 7, 9);
    WindowHandle w = wn_open(0, 0, 0, 10, 2, 0x07, 0x07);
    wn_sync(w, 1);
    wn_locate(w, 1, 1);
    wn_close(w);
    EXPECT_EQ(get_cursor(0).row, 7);
    EXPECT_EQ(get_cursor(0).col, 9);
}

TEST_F(Windows, SetCursorIsClamped) {
    set_cursor(0, 40, -3);
    // A row too large stops at 25, the hidden place, and not at the last visible row; a negative
    // column becomes 0.
    EXPECT_EQ(get_cursor(0).row, 25);
    EXPECT_EQ(get_cursor(0).col, 0);
}

TEST_F(Windows, OpeningFailsForImpossibleGeometry) {
    // Refused are a width of zero and a first cell off the screen: row 25, column 80, row -1. A
    // window that starts on the screen and runs past its edge is clipped instead.
    EXPECT_EQ(wn_open(0, 0, 0, 0, 1, 7, 7), nullptr);
    EXPECT_EQ(wn_open(0, 25, 0, 5, 1, 7, 7), nullptr);
    EXPECT_EQ(wn_open(0, 0, 80, 5, 1, 7, 7), nullptr);
    EXPECT_EQ(wn_open(0, -1, 0, 5, 1, 7, 7), nullptr);
}

TEST_F(Windows, HelpLineShowsUntilAKeyThenRestores) {
    paint_background('.');
    bool seen = false;
    // The check is queued ahead of the key, so it runs while wn_helpline waits and the line is
    // still showing. The flag proves that it ran at all; otherwise its expectations could be
    // skipped unnoticed.
    h.then([&] {
        EXPECT_EQ(h.text(24, 0, 6), "Help!.");
        EXPECT_EQ(h.attr_at(24, 0), 0x70);
        seen = true;
    });
    h.press(key::enter);
    wn_helpline("Help!");
    EXPECT_TRUE(seen);
    EXPECT_EQ(h.text(24, 0, 6), "......");
    EXPECT_EQ(h.console().keys_left(), 0u);
}

TEST_F(Windows, HelpLineOfNoOrTooManyCharactersShowsNothingAndTakesNoKey) {
    h.press(key::enter);
    wn_helpline("");
    // 81 characters are one more than a screen row holds. The key queued above must still be there
    // after both calls.
    wn_helpline(std::string(81, 'x').c_str());
    EXPECT_EQ(h.console().keys_left(), 1u);
}

TEST_F(Windows, ExitRestoresTheScreenSavedAtStart) {
    Harness fresh;
    // The letter has to be in place before start_screen, which saves the screen that wn_exit later
    // puts back. The fixture's own screen is already started, hence the second Harness.
    cell_char(0, 0) = 'Q';
    fresh.start_screen();
    WindowHandle w = wn_open(0, 0, 0, 10, 2, 0x70, 0x70);
    (void)w;
    wn_exit();
    EXPECT_EQ(fresh.char_at(0, 0), 'Q');
    EXPECT_FALSE(fresh.console().is_open);
}

TEST_F(Windows, BadHandleClearsTheScreenAndPrintsTheOperation) {
    testing::internal::CaptureStdout();
    // No exit leaves the status at -1, so the check for 1 also fails if nothing is thrown.
    int status = -1;
    try {
        wn_close(nullptr);
    } catch (const ProgramExit& e) {
        status = e.status;
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "wn_close called with a bad handle!!\n");
    EXPECT_EQ(status, 1);
    EXPECT_FALSE(h.console().is_open);  // the terminal is given back before the message
    EXPECT_EQ(h.text(0), std::string(80, ' '));
}

} // namespace
} // namespace zintu
