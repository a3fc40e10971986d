/*
 * Plays scripted keys and command lines through Harness and checks the text screen cell by cell,
 * along with printed output and exit status. Keys are queued first, run() then plays them, and a
 * then() callback looks at the screen between two keys. Many tests queue nothing that ends the
 * program and read the screen as it stands when run() comes back. Positions are screen rows and
 * columns from 0; in the colour scheme attribute 0x17 marks a highlighted item and 0x71 a plain
 * one.
 */
#include <gtest/gtest.h>

#include "build_info.h"
#include "screen/video.h"
#include "support/harness.h"
#include "ui/ui_state.h"

namespace zintu {
namespace {

using test::Harness;

// Code page 437's light shade, which fills the screen behind the windows. Finding it again where a
// window stood shows that the window has gone.
constexpr uint8_t shade = 176;

struct BarWord {
    const char* text;
    int col;
};
constexpr BarWord bar_words[] = {{"File", 4}, {"Bkpts", 29}, {"Regs", 46}, {"Config", 52}, {"Window", 61}, {"Help", 70}};

struct Scheme {
    const char* name;
    std::vector<std::string> args;
    uint8_t text, highlight, border;
};

class MainScreen : public ::testing::TestWithParam<Scheme> {};

TEST_P(MainScreen, ShowsShadeHintsAndBarWithFileHighlighted) {
    const Scheme& s = GetParam();
    Harness h;
    h.run(s.args);
    EXPECT_EQ(h.char_at(0, 0), 201);
    EXPECT_EQ(h.char_at(0, 79), 187);
    EXPECT_EQ(h.char_at(2, 0), 200);
    EXPECT_EQ(h.char_at(1, 79), 186);
    EXPECT_EQ(h.attr_at(0, 0), s.border);
    EXPECT_EQ(h.text(1, 4, 4), "File");
    // The highlight is the text attribute with its colours swapped, as highlight_attr does it:
    // 0x71 gives 0x07 | 0x10 = 0x17, and monochrome's 0x07 gives 0x70.
    EXPECT_TRUE(h.attr_span(1, 4, 4, s.highlight));
    for (const BarWord& w : bar_words) EXPECT_EQ(h.text(1, w.col, int(strlen(w.text))), w.text);
    // File takes columns 4 to 7, so the plain text runs from 8 for 71 cells, to column 78, just
    // short of the frame at 79.
    EXPECT_TRUE(h.attr_span(1, 8, 71, s.text));
    EXPECT_EQ(h.attr_at(1, 1), s.text);
    for (int r = 3; r < 16; ++r) {
        if (r == 13 || r == 14) continue;
        for (int c = 0; c < 80; ++c) {
            // ASSERT ends the test at the first wrong cell, where EXPECT could report all 880 of
            // them (11 rows of 80).
            ASSERT_EQ(h.char_at(r, c), shade) << r << "," << c;
            ASSERT_EQ(h.attr_at(r, c), 0x07) << r << "," << c;
        }
    }
    EXPECT_EQ(h.text(13, 15, 49), "Use cursor keys to highlight, Enter key to select");
    EXPECT_EQ(h.char_at(13, 14), shade);
    EXPECT_EQ(h.char_at(13, 64), shade);
    EXPECT_EQ(h.text(14, 24, 31), "Press ESC to return to Menu Bar");
    EXPECT_TRUE(h.attr_span(13, 0, 80, 0x07));
    EXPECT_EQ(h.console().last_cursor.row, 25);  // no cursor on the main screen
}

// m and Monochrome have the same effect. The word list does turn on linear addresses (see
// LSetsLinearAddresses); what counts here is that the colours stay as they are.
INSTANTIATE_TEST_SUITE_P(Schemes, MainScreen, ::testing::Values(
    Scheme{"colour", {}, 0x71, 0x17, 0x01},
    Scheme{"mono", {"m"}, 0x07, 0x70, 0x07},
    Scheme{"mono_word", {"Monochrome"}, 0x07, 0x70, 0x07},
    Scheme{"unknown_words_ignored", {"x", "list"}, 0x71, 0x17, 0x01}),
    [](const auto& info) { return std::string(info.param.name); });

// The bar word highlighted now, or "" when none is.
std::string highlighted_bar_word(const Harness& h) {
    // Words are joined, so two highlighted at once give a string like FileBkpts, which equals no
    // expected word. Only the colour scheme's highlight is recognised; a monochrome screen gives
    // "".
    std::string found;
    for (const BarWord& w : bar_words)
        if (h.attr_span(1, w.col, int(strlen(w.text)), 0x17)) found += w.text;
    return found;
}

struct BarMove {
    const char* name;
    std::vector<uint16_t> keys;
    const char* expected;
};

class BarNavigation : public ::testing::TestWithParam<BarMove> {};

TEST_P(BarNavigation, MovesAndWrapsTheHighlight) {
    Harness h;
    for (uint16_t k : GetParam().keys) h.press(k);
    h.run();
    EXPECT_EQ(highlighted_bar_word(h), GetParam().expected);
}

// The wrapping is done by move() in pick_menu. The words share one row, so its column height n is
// 1, with first 0 and last 5: Left from File gives -1, then -1 + 5 - 0 + 1 = 5, Help; Right from
// Help gives 6, and 6 % 1 = 0, File. Esc closes the menu, and opening it again forgets the current
// item, so File is highlighted. The keys a and z are neither hot keys nor moving keys.
INSTANTIATE_TEST_SUITE_P(Keys, BarNavigation, ::testing::Values(
    BarMove{"right", {key::right}, "Bkpts"},
    BarMove{"down_steps_right", {key::down}, "Bkpts"},
    BarMove{"space_steps_right", {key::space}, "Bkpts"},
    BarMove{"left_wraps_to_last", {key::left}, "Help"},
    BarMove{"up_wraps_to_last", {key::up}, "Help"},
    BarMove{"del_steps_back", {key::right, key::right, key::del}, "Bkpts"},
    BarMove{"backspace_steps_back", {key::backspace}, "Help"},
    BarMove{"right_from_last_wraps_to_first", {key::left, key::right}, "File"},
    BarMove{"esc_reopens_on_file", {key::right, key::right, key::esc}, "File"},
    BarMove{"other_letters_only_redraw", {key::right, 0x1E61 /* a */, 0x2C7A /* z */}, "Bkpts"}),
    [](const auto& info) { return std::string(info.param.name); });

struct Frame {
    int top, left, bottom, right;
};

void expect_frame(const Harness& h, Frame f, uint8_t attr) {
    EXPECT_EQ(h.char_at(f.top, f.left), 201);
    EXPECT_EQ(h.char_at(f.top, f.right), 187);
    EXPECT_EQ(h.char_at(f.bottom, f.left), 200);
    EXPECT_EQ(h.char_at(f.bottom, f.right), 188);
    EXPECT_EQ(h.attr_at(f.top, f.left), attr);
    EXPECT_NE(h.char_at(f.bottom + 1, f.left), 186);
    EXPECT_NE(h.char_at(f.top, f.right + 1), 205);
}

struct PullDown {
    const char* name;
    uint16_t key;
    Frame frame;
    std::vector<std::string> items;  // at the frame's inside, one per row
};

class PullDowns : public ::testing::TestWithParam<PullDown> {};

TEST_P(PullDowns, OpenUnderTheirBarWordWithTheFirstItemHighlighted) {
    const PullDown& p = GetParam();
    Harness h;
    h.press(p.key);
    h.run();
    expect_frame(h, p.frame, 0x01);
    for (size_t i = 0; i < p.items.size(); ++i) {
        int row = p.frame.top + 1 + int(i);
        EXPECT_EQ(h.text(row, p.frame.left + 1, int(p.items[i].size())), p.items[i]);
        EXPECT_TRUE(h.attr_span(row, p.frame.left + 1, int(p.items[i].size()), i == 0 ? 0x17 : 0x71)) << row;
    }
}

INSTANTIATE_TEST_SUITE_P(Menus, PullDowns, ::testing::Values(
    PullDown{"file", test::letter_key('f'), {3, 3, 10, 24},
             {"Open file ...      ", "Load registers ... ", "save Registers     ", "Shell              ",
              "About zintu        ", "eXit               "}},
    PullDown{"config", test::letter_key('c'), {3, 51, 5, 65}, {"Hrdwr config "}},
    PullDown{"window", test::letter_key('w'), {3, 60, 7, 71}, {"open Code ", "open Mem  ", "open Regs "}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BarHotKeys, MatchTheScanCodeWhateverTheModifier) {
    // The four keys share F's scan code, the high byte, which is the only part hotkey_match gets
    // to compare.
    for (uint16_t k : {test::letter_key('f'), test::shift_key('f'), test::ctrl_key('f'), test::alt_key('f')}) {
        Harness h;
        h.press(k);
        h.run();
        EXPECT_EQ(h.text(4, 4, 9), "Open file") << std::hex << k;
        EXPECT_EQ(highlighted_bar_word(h), "") << "a hot key leaves no bar item highlighted";
    }
}

// Enter returns from pick_menu without redrawing the item, so Config stays highlighted above its
// pull-down; a hot key first takes the highlight off.
TEST(BarHotKeys, EnterOpensTheHighlightedItem) {
    Harness h;
    h.press({key::right, key::right, key::right, key::enter});
    h.run();
    EXPECT_EQ(h.text(4, 52, 13), "Hrdwr config ");
    EXPECT_EQ(highlighted_bar_word(h), "Config");
}

TEST(PullDownKeys, EscReturnsToTheBarWithTheSameWordHighlighted) {
    Harness h;
    h.press({key::right, key::right, key::right, key::right, key::enter, key::esc});
    h.run();
    EXPECT_EQ(highlighted_bar_word(h), "Window");
    EXPECT_EQ(h.char_at(3, 60), shade);
}

// With six items on rows 0 to 5, move() has n = 6 and last = 5. Up from 0 gives -1, then -1 + 5 -
// 5 + 6 = 5. Left from 5 also gives -1 and so 5 again, and Right gives 11, with 11 % 6 = 5.
TEST(PullDownKeys, ListWrapsAndIgnoresLeftAndRight) {
    Harness h;
    h.press({test::letter_key('f'), key::up, key::left, key::right});
    h.run();
    EXPECT_TRUE(h.attr_span(9, 4, 19, 0x17));  // eXit
    EXPECT_TRUE(h.attr_span(4, 4, 19, 0x71));
}

TEST(PullDownKeys, WindowMenuReopensOnItsFirstItemAfterAnAction) {
    Harness h;
    h.press({test::letter_key('w'), key::down, key::enter});
    h.press({key::enter, key::esc});  // open Mem: the start address, then the memory window
    h.run();
    // Row 4 is the first item, though the one on row 5 was picked: opening a menu sets its current
    // item to -1, which makes pick_menu start from the first.
    EXPECT_TRUE(h.attr_span(4, 61, 10, 0x17));
    EXPECT_TRUE(h.attr_span(5, 61, 10, 0x71));
}

TEST(PullDownKeys, FileMenuStaysOpenOnThePickedItemAfterAbout) {
    Harness h;
    bool seen_about = false;
    // The callback runs while the box is up, before the space key closes it. Without seen_about, a
    // callback that never ran would take its checks with it unnoticed.
    h.press(test::letter_key('f')).press(test::letter_key('a')).then([&] {
        seen_about = true;
        EXPECT_EQ(h.char_at(15, 28), 201);
        EXPECT_EQ(h.char_at(18, 51), 188);
        EXPECT_EQ(h.attr_at(15, 28), 0x07);
        EXPECT_EQ(h.text(16, 30, 18), "VKM Zintu Debugger");
        EXPECT_TRUE(h.attr_span(16, 30, 3, 0x47));
        EXPECT_TRUE(h.attr_span(16, 33, 15, 0x70));
        EXPECT_EQ(h.text(17, 31, 16), "ZINTUDBG-1.01.00");
        EXPECT_TRUE(h.attr_span(17, 29, 22, 0x70));
    });
    h.press(key::space);
    h.run();
    EXPECT_TRUE(seen_about);
    EXPECT_TRUE(h.attr_span(8, 4, 19, 0x17));  // "About zintu        "
    EXPECT_NE(h.char_at(15, 28), 201);
}

TEST(AboutBox, MonochromeShowsTheMakersWordInReverseVideo) {
    Harness h;
    // No key answers the box, so it is still on the screen for the checks after run().
    h.press({test::letter_key('f'), test::letter_key('a')});
    h.run({"M"});
    EXPECT_TRUE(h.attr_span(16, 30, 3, 0x70));
    EXPECT_TRUE(h.attr_span(16, 33, 15, 0x07));
}

TEST(DosShell, RunsTheInterpreterUnderItsBannerAndRestoresTheScreen) {
    Harness h;
    bool ran = false;
    // The hook stands in for the command interpreter, so its checks see the screen as the command
    // would find it.
    h.console().shell_hook = [&](const char* command) {
        ran = true;
        EXPECT_STREQ(command, "command.com");
        EXPECT_EQ(h.text(21, 0, 13), "VKM DOS Shell");
        EXPECT_TRUE(h.attr_span(21, 0, 3, 0x47));
        EXPECT_TRUE(h.attr_span(21, 3, 77, 0x70));
        EXPECT_EQ(h.text(22, 0, 34), "> > > > >>> Enter \"Exit\" to return");
        EXPECT_EQ(h.text(0), std::string(80, ' '));
        EXPECT_EQ(h.text(23), std::string(80, ' '));
        EXPECT_EQ(h.console().last_cursor.row, 24);
        EXPECT_EQ(h.console().last_cursor.col, 0);
        return 0;
    };
    h.press({test::letter_key('f'), test::letter_key('s')});
    h.run();
    EXPECT_TRUE(ran);
    EXPECT_EQ(h.char_at(12, 40), shade);
    EXPECT_TRUE(h.attr_span(7, 4, 19, 0x17));  // "Shell" still highlighted
}

TEST(Exit, RestoresTheScreenAndEndsWithStatusZero) {
    Harness h;
    h.press({test::letter_key('f'), test::letter_key('x')});
    test::RunResult r = h.run();
    // False means that the program ended by itself and not because the script ran out.
    EXPECT_FALSE(r.out_of_keys);
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(h.console().is_open);
    for (int row = 0; row < 25; ++row) EXPECT_EQ(h.text(row), std::string(80, ' '));
}

TEST(CommandLine, QuestionMarkPrintsTheUsageAndLeavesTheScreenAlone) {
    // A leading question mark is enough, with letters after it and other words around it.
    for (std::vector<std::string> args : {std::vector<std::string>{"?"}, {"m", "?x", "-demo"}}) {
        Harness h;
        testing::internal::CaptureStdout();
        test::RunResult r = h.run(args);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "ZINTUDBG-1.01.00 Command line options:\n\n"
                  "M,m        = Mono Screen Option\n"
                  "L,l        = Use linear addresses when displaying memory\n"
                  "-filename  = Compiled list file\n");
        EXPECT_FALSE(r.out_of_keys);
        EXPECT_EQ(h.console().times_opened, 0);
        EXPECT_EQ(h.text(0), std::string(80, ' '));
    }
}

// The long options are told whole, wherever they stand, before anything is loaded;
// a longer word with two dashes is still a listing name.
TEST(CommandLine, HelpAndVersionAreOptionsNotListings) {
    const std::string usage = "ZINTUDBG-1.01.00 Command line options:\n\n"
                              "M,m        = Mono Screen Option\n"
                              "L,l        = Use linear addresses when displaying memory\n"
                              "-filename  = Compiled list file\n";
    struct Case {
        std::vector<std::string> args;
        std::string printed;
    };
    const std::string help = usage + "--help     = These lines\n--version  = The program's version\n";
    for (const Case& c : {Case{{"--help"}, help}, Case{{"-demo", "--help"}, help}, Case{{"?"}, usage},
                          Case{{"--version"}, std::string("zintu ") + ZINTU_VERSION + "\n"},
                          Case{{"m", "--version", "-demo"}, std::string("zintu ") + ZINTU_VERSION + "\n"}}) {
        Harness h;
        testing::internal::CaptureStdout();
        test::RunResult r = h.run(c.args);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed) << c.args[0];
        EXPECT_EQ(r.status, 0);
        EXPECT_FALSE(r.out_of_keys);
        EXPECT_EQ(h.console().times_opened, 0);
    }

    // One dash is taken off, so the name looked for is -helpme with .LIS added. The callback is
    // queued before Enter because that key dismisses the message, and the failed load then ends
    // the run with status 1.
    Harness h;
    h.then([&] { EXPECT_NE(h.text(6).find("Can't find file=-helpme.LIS"), std::string::npos) << h.text(6); });
    h.press(key::enter);
    EXPECT_EQ(h.run({"--helpme"}).status, 1);
}

TEST(CommandLine, LSetsLinearAddresses) {
    Harness h;
    h.run({"list"});
    // ui still holds what the run set; the next Harness puts it back to its start.
    EXPECT_EQ(ui.linear_addresses, 1);
    EXPECT_EQ(ui.mono_mode, 0);
}

} // namespace
} // namespace zintu
