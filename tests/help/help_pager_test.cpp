/*
 * Drives the help page window with queued keys and checks what it shows: paging both ways, how
 * text lines become rows, and how far back PgUp can go. A test writes zt.hlp and zt.ndx, queues
 * keys and checks on the harness, and ends with run_all, which plays the queue in order. A check
 * therefore sees the screen left by the keys queued before it, and the files must be in place
 * before run_all.
 */
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "help/help_viewer.h"
#include "help_fixture.h"

namespace zintu::test {
namespace {

using Pages = std::vector<std::vector<std::string>>;

class HelpPager : public HelpTest {};

TEST_F(HelpPager, PagesForwardAndBackOverFourPagesWithTheirFooters) {
    write_help(help_topic("started", {{"one a", "one b"}, {"two a", "two b", "two c"}, {"three"}, {"four"}}));
    // Builds a check that runs later, inside run_all, when the parameters of shows are gone, so
    // the lines are captured by copy. The rows below the page's text must be blank too, which
    // catches leftovers when the one-line page follows the three-line one.
    auto shows = [this](std::vector<std::string> lines, const char* foot) {
        return [this, lines, foot] {
            ASSERT_TRUE(page_open()) << h.screen_dump();
            for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(row(int(i)), lines[i]) << h.screen_dump();
            for (int r = int(lines.size()); r < 22; ++r) EXPECT_EQ(row(r), "") << "row " << r << "\n" << h.screen_dump();
            EXPECT_EQ(footer(), foot);
            EXPECT_TRUE(h.attr_span(23, 1, int(std::strlen(foot)), 0x1F)) << "footer in bright text";
            EXPECT_TRUE(h.attr_span(1, 1, 78, 0x17)) << "text rows without the intensity bit";
        };
    };
    open_topic('g').then(shows({"one a", "one b"}, footer_more));
    h.press(key::pgdn).then(shows({"two a", "two b", "two c"}, footer_more));
    h.press(key::space).then(shows({"three"}, footer_more));
    h.press(key::enter).then(shows({"four"}, footer_last));
    h.press(key::pgup).then(shows({"three"}, footer_more));
    h.press(key::up).then(shows({"two a", "two b", "two c"}, footer_more));
    h.press(key::pgup).then(shows({"one a", "one b"}, footer_more));
    h.press(key::pgup).then([this] {
        EXPECT_FALSE(page_open()) << "PgUp on the first page leaves the topic";
        EXPECT_EQ(h.text(4, 51, 17), "_ Getting started") << "the topics menu lies beneath, same item";
        EXPECT_TRUE(h.attr_span(4, 51, 17, 0x07)) << "the topic picked is highlighted again";
    });
    run_all();
}

struct PageKey {
    const char* name;
    uint16_t key;
    int start_page;        // 0 first page, 1 the last one (which ends with *END*)
    bool leaves_topic;
};
// gtest finds this through argument-dependent lookup, so it must stay in the type's namespace;
// without it a failure prints the struct's raw bytes.
void PrintTo(const PageKey& c, std::ostream* os) { *os << c.name; }

class PagerKeys : public HelpTest, public ::testing::WithParamInterface<PageKey> {};

TEST_P(PagerKeys, EveryKeyGetsAnAnswer) {
    const PageKey& k = GetParam();
    write_help(help_topic("started", {{"first page"}, {"last page"}}));
    open_topic('g');
    if (k.start_page == 1) h.press(key::pgdn);
    h.press(k.key).then([this, k] {
        if (k.leaves_topic) {
            EXPECT_FALSE(page_open()) << h.screen_dump();
        } else {
            ASSERT_TRUE(page_open());
            // The cases that stay in the topic start on the first of its two pages, so going on
            // means the last page.
            EXPECT_EQ(row(0), "last page");
        }
    });
    run_all();
}

// On the first page Esc, PgUp and Up leave and the other keys tried go on; on the last page a key
// that would go on leaves instead.
INSTANTIATE_TEST_SUITE_P(Keys, PagerKeys, ::testing::Values(
    PageKey{"esc_on_first", key::esc, 0, true},
    PageKey{"pgup_on_first", key::pgup, 0, true},
    PageKey{"up_on_first", key::up, 0, true},
    PageKey{"down_goes_on", key::down, 0, false},
    PageKey{"pgdn_goes_on", key::pgdn, 0, false},
    PageKey{"space_goes_on", key::space, 0, false},
    PageKey{"enter_goes_on", key::enter, 0, false},
    PageKey{"letter_goes_on", letter_key('x'), 0, false},
    PageKey{"f1_goes_on", key::f1, 0, false},
    PageKey{"letter_on_last_leaves", letter_key('x'), 1, true},
    PageKey{"down_on_last_leaves", key::down, 1, true},
    PageKey{"esc_on_last_leaves", key::esc, 1, true}),
    [](const auto& info) { return std::string(info.param.name); });

struct LineCase {
    const char* name;
    std::string text;                // the topic's bytes between tag and *END*
    std::vector<std::string> rows;   // what the first page shows
};
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class HelpLines : public HelpTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(HelpLines, ShowAsRows) {
    const LineCase& c = GetParam();
    write_help("%started%\n" + c.text + "*END*\n");
    open_topic('g').then([this, c] {
        ASSERT_TRUE(page_open());
        for (size_t i = 0; i < c.rows.size(); ++i) EXPECT_EQ(row(int(i)), c.rows[i]) << "row " << i << "\n" << h.screen_dump();
        // The row after the expected ones must be blank, so an extra piece or a stray line end
        // shows up here.
        EXPECT_EQ(row(int(c.rows.size())), "") << h.screen_dump();
        EXPECT_EQ(footer(), footer_last);
    });
    run_all();
}

const std::string s77(77, 'a'), s78(78, 'b'), s79(79, 'c');

// The expected rows follow from pieces of at most 79 bytes, LF included: 77 characters with CR LF
// and 78 with LF are exactly 79 and stay one row. A CR takes up room in a piece but is not shown.
INSTANTIATE_TEST_SUITE_P(Lines, HelpLines, ::testing::Values(
    // 78 characters and CR LF are 80 bytes: the lone LF is a piece and an empty row of its own.
    LineCase{"visible_78_crlf", s78 + "\r\nnext\r\n", {s78, "", "next"}},
    LineCase{"visible_77_crlf", s77 + "\r\nnext\r\n", {s77, "next"}},
    LineCase{"visible_78_lf", s78 + "\nnext\n", {s78, "next"}},
    // The 79th character of a piece is beyond the window's 78 columns.
    LineCase{"visible_160", std::string(79, 'd') + std::string(79, 'e') + "ff\n", {std::string(78, 'd'), std::string(78, 'e'), "ff"}},
    LineCase{"cr_in_mid_line", "ab\rcd\r\r\n", {"abcd"}},
    LineCase{"empty_lines_kept", "top\n\r\n\nbottom\n", {"top", "", "", "bottom"}},
    // Markers count only at the start of a line; a line of the page may mention them.
    LineCase{"markers_inside_text", " .cp and *END* here\n", {" .cp and *END* here"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HelpPager, ALongPageGoesOnOnTheNextPage) {
    std::vector<std::string> lines;
    for (int i = 1; i <= 30; ++i) lines.push_back("line " + std::to_string(i));
    std::vector<std::string> exactly(lines.begin(), lines.begin() + 22);
    write_help(help_topic("started", {lines, exactly, {"after"}}));
    open_topic('g').then([this] {
        EXPECT_EQ(row(0), "line 1");
        EXPECT_EQ(row(21), "line 22");
        EXPECT_EQ(footer(), footer_more);
    });
    h.press(key::pgdn).then([this] {
        EXPECT_EQ(row(0), "line 23");
        EXPECT_EQ(row(7), "line 30");
        EXPECT_EQ(row(8), "") << "the window was cleared for the rest";
    });
    h.press(key::pgdn).then([this] {
        EXPECT_EQ(row(0), "line 1");
        EXPECT_EQ(row(21), "line 22");
        EXPECT_EQ(footer(), footer_more);
    });
    // A page of exactly 22 lines ends at its ".cp": no empty page follows it.
    h.press(key::pgdn).then([this] {
        EXPECT_EQ(row(0), "after");
        EXPECT_EQ(footer(), footer_last);
    });
    // Back over the split page finds its second half at its recorded offset.
    h.press({key::pgup, key::pgup}).then([this] { EXPECT_EQ(row(0), "line 23"); });
    run_all();
}

// After 299 PgDn the window is on page 300. With 256 pages remembered, the current one included,
// the oldest is 300 - 255 = 45; one more PgUp has nowhere to go and leaves the topic, as on a
// first page.
TEST_F(HelpPager, ATopicOfManyPagesRemembersTheLast256) {
    Pages pages;
    for (int i = 1; i <= 300; ++i) pages.push_back({"page " + std::to_string(i)});
    write_help(help_topic("started", pages));
    open_topic('g');
    for (int i = 1; i < 300; ++i) h.press(key::pgdn);
    h.then([this] {
        EXPECT_EQ(row(0), "page 300");
        EXPECT_EQ(footer(), footer_last);
    });
    for (int i = 0; i < 255; ++i) h.press(key::pgup);
    h.then([this] { EXPECT_EQ(row(0), "page 45"); });
    h.press(key::pgup).then([this] { EXPECT_FALSE(page_open()) << "the pages before are forgotten"; });
    run_all();
}

// The marker line has 103 characters, more than one 79-byte piece, so its rest must be skipped up
// to the LF or dashes would appear above "second".
TEST_F(HelpPager, ALongMarkerLineIsPassedWhole) {
    write_help("%started%\nfirst\n.cp" + std::string(100, '-') + "\nsecond\n*END*\n");
    open_topic('g').then([this] { EXPECT_EQ(row(0), "first"); });
    h.press(key::pgdn).then([this] {
        EXPECT_EQ(row(0), "second") << h.screen_dump();
        EXPECT_EQ(footer(), footer_last);
    });
    run_all();
}

// The tag line is 9 characters and a LF, hence offset 10. With no *END*, the end of the file
// closes the topic: the second page gets the last footer and the next key leaves.
TEST_F(HelpPager, ATopicWithoutEndStopsAtTheEndOfTheFile) {
    write_file("zt.hlp", "%started%\nfirst\n.cp\nsecond\n");
    write_file("zt.ndx", "%started%\n10\n");
    open_topic('g').then([this] { EXPECT_EQ(footer(), footer_more); });
    h.press(key::pgdn).then([this] {
        EXPECT_EQ(row(0), "second");
        EXPECT_EQ(footer(), footer_last);
    });
    h.press(key::pgdn).then([this] { EXPECT_FALSE(page_open()); });
    run_all();
}

// The cursor is placed while the topics menu is open, so leaving the page must restore row 5,
// column 7. Row 25 lies just below the last screen row, 24, which hides the cursor.
TEST_F(HelpPager, TheCursorComesBackWhereItWas) {
    write_help(help_topic("started", {{"text"}}));
    h.press(letter_key('h')).then([] { set_cursor(0, 5, 7); });
    h.press(letter_key('g')).then([this] { EXPECT_EQ(get_cursor(0).row, 25) << "hidden on the page"; });
    h.press(key::esc).then([] {
        EXPECT_EQ(get_cursor(0).row, 5);
        EXPECT_EQ(get_cursor(0).col, 7);
    });
    run_all();
}

} // namespace
} // namespace zintu::test
