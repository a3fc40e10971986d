/*
 * Checks how a menu topic is looked up in the index and how the help window copes with missing,
 * oversized or malformed files. A test writes the files, queues keys and checks, and run_all plays
 * them in order: a hot key in the topics menu looks its %name% up in zt.ndx, and the offset found
 * there picks the place in zt.hlp where the page starts. A failed lookup still opens a page
 * window, with an apology in its first row, so an open page alone does not prove a match.
 */
#include <dirent.h>

#include <ostream>
#include <string>
#include <vector>

#include "app/program.h"
#include "help/help_viewer.h"
#include "help_fixture.h"

namespace zintu::test {
namespace {

// Open file descriptors of this process.
int open_descriptors() {
    // Names that begin with a dot are skipped, which leaves out . and .. and keeps the numbered
    // descriptors. /proc/self/fd is a Linux path; where it cannot be opened the result is -1.
    int count = 0;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        while (dirent* e = ::readdir(dir)) count += e->d_name[0] != '.';
        ::closedir(dir);
    }
    return count - 1;  // the listing's own
}

struct IndexCase {
    const char* name;
    std::string index;  // %OFF_A% and %OFF_B% stand for the offsets of texts A and B
    std::string shown;  // first row of the page for %started%
};
void PrintTo(const IndexCase& c, std::ostream* os) { *os << c.name; }

class TopicMatching : public HelpTest, public ::testing::WithParamInterface<IndexCase> {};

// The search resumes behind the inserted text, so a replacement that contains the pattern is not
// replaced again. The pattern must not be empty, as it would match without end.
std::string replace_all(std::string s, const std::string& from, const std::string& to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
    return s;
}

TEST_P(TopicMatching, FindsTheFirstEntryThatBeginsWithTheTopic) {
    const IndexCase& c = GetParam();
    // The text has no tag lines, so the index alone decides what is shown: text A lies at 0 and
    // text B at 7 + 6 = 13.
    std::string text = "text A\n*END*\ntext B\n*END*\n";
    write_file("zt.hlp", text);
    write_file("zt.ndx", replace_all(replace_all(c.index, "%OFF_A%", "0"), "%OFF_B%", std::to_string(text.find("text B"))));
    open_topic('g').then([this, c] {
        ASSERT_TRUE(page_open()) << h.screen_dump();
        EXPECT_EQ(row(0), c.shown) << h.screen_dump();
    });
    run_all();
}

const std::string sorry = " Sorry... No info on %started%";

// A match needs the whole of %started% at the start of a line; what follows it is ignored. An
// offset is read past blanks and a sign up to the first non-digit, so "   +13xyz" gives 13. A name
// with no offset line gets 0 and shows text A.
INSTANTIATE_TEST_SUITE_P(Indexes, TopicMatching, ::testing::Values(
    IndexCase{"exact", "%started%\n%OFF_B%\n", "text B"},
    IndexCase{"crlf_line_end", "%started%\r\n%OFF_B%\r\n", "text B"},
    IndexCase{"trailing_words", "%started% and more words\n%OFF_B%\n", "text B"},
    IndexCase{"shorter_name_is_no_match", "%start%\n%OFF_B%\n", sorry},
    IndexCase{"any_order", "%mem%\n%OFF_A%\n%code%\n%OFF_A%\n%started%\n%OFF_B%\n", "text B"},
    IndexCase{"first_of_two_wins", "%started%\n%OFF_A%\n%started%\n%OFF_B%\n", "text A"},
    IndexCase{"offset_with_blanks_and_sign", "%started%\n   +%OFF_B%xyz\n", "text B"},
    IndexCase{"other_lines_ignored", "; index\n\n%started%\n%OFF_B%\n", "text B"},
    IndexCase{"topic_at_end_gets_offset_0", "%started%", "text A"},
    IndexCase{"empty_index", "", sorry},
    // The tail of a 100-character topic line is not taken for its offset line.
    IndexCase{"long_topic_line", "%started%" + std::string(91, 'x') + "\n%OFF_B%\n", "text B"},
    // A topic line is cut to 24 characters; the name at its start still matches.
    IndexCase{"name_beyond_24_characters", "%started%" + std::string(20, 'x') + "%\n%OFF_B%\n", "text B"}),
    [](const auto& info) { return std::string(info.param.name); });

// %t0% to %t253% fill 254 places and %mem% takes the 255th, so %mem% is still found while
// %started% is dropped.
TEST_F(HelpTest, IndexBeyond255TopicsKeepsTheFirst255) {
    std::string text = "found\n*END*\n";
    std::string index;
    for (int i = 0; i < 254; ++i) index += "%t" + std::to_string(i) + "%\n0\n";
    index += "%mem%\n0\n%started%\n0\n";  // the 255th and the 256th
    write_file("zt.hlp", text);
    write_file("zt.ndx", index);
    h.press(letter_key('h')).press(letter_key('m')).then([this] { EXPECT_EQ(row(0), "found"); });
    h.press(key::esc).press(letter_key('g')).then([this] { EXPECT_EQ(row(0), sorry); });
    run_all();
}

// The topics are the menu's texts as they stand: the highlight covers the picked
// topic's own characters, and Down moves it to the next one.
TEST_F(HelpTest, TopicsMenuHighlightsTheTopicsTextOnly) {
    write_help(help_topic("started", {{"text"}}));
    h.press(letter_key('h')).then([this] {
        EXPECT_EQ(h.text(4, 51, 18), "_ Getting started ") << h.screen_dump();
        // 0x07 is light grey on black, the reverse of the menu's 0x70. The item starts at column
        // 51 and has 17 characters, so column 68 is the first cell that must keep the menu's
        // colour.
        EXPECT_TRUE(h.attr_span(4, 51, 17, 0x07));
        EXPECT_EQ(h.attr_at(4, 51 + 17), 0x70) << "the cell after the text is the menu's own";
    });
    h.press(key::down).then([this] {
        EXPECT_TRUE(h.attr_span(5, 51, 19, 0x07)) << "_ writing Registers";
        EXPECT_EQ(h.attr_at(5, 51 + 19), 0x70);
        EXPECT_TRUE(h.attr_span(4, 51, 17, 0x70));
    });
    run_all();
}

// Without zt.ndx the help key first brings up a box; the next key closes it and the menu appears.
// The lookup then has no entries, so %break% gets the same apology as an unknown topic.
TEST_F(HelpTest, MissingIndexSaysSoAndTopicsAnswerSorry) {
    write_file("zt.hlp", "text\n*END*\n");
    h.press(letter_key('h')).then([this] {
        EXPECT_EQ(h.text(4, 25, 5), "Oh Oh") << h.screen_dump();
        EXPECT_EQ(h.text(5, 25, 53), " Couldn't Locate ZT.NDX file in current directory ...");
        EXPECT_EQ(h.text(7, 25, 26), "Press any key to Continue.");
        EXPECT_EQ(h.attr_at(4, 25), 0x7C);
    });
    h.press(key::space).then([this] { EXPECT_EQ(h.text(4, 51, 17), "_ Getting started") << "the menu opens all the same"; });
    h.press(letter_key('b')).then([this] {
        EXPECT_EQ(row(0), " Sorry... No info on %break%");
        EXPECT_EQ(row(1), " Press any key to continue...");
    });
    h.press(key::enter).then([this] { EXPECT_FALSE(page_open()); });
    run_all();
}

TEST_F(HelpTest, MissingHelpTextWithAnIndexSaysSo) {
    write_file("zt.ndx", "%started%\n0\n");
    open_topic('g').then([this] {
        ASSERT_TRUE(page_open());
        EXPECT_EQ(row(0), " Sorry... Couldn't locate ZT.HLP file in current directory");
        EXPECT_EQ(row(1), " Press any key to continue...");
    });
    h.press(key::esc).then([this] { EXPECT_FALSE(page_open()); });
    run_all();
}

TEST_F(HelpTest, FilesAreFoundInAnyLetterCase) {
    write_file("ZT.HLP", "upper case\n*END*\n");
    write_file("ZT.NDX", "%started%\n0\n");
    open_topic('g').then([this] { EXPECT_EQ(row(0), "upper case"); });
    run_all();
}

TEST_F(HelpTest, TwentyVisitsKeepOneHelpFileOpenAndTheSameBuffers) {
    write_help(help_topic("started", {{"page"}}));
    // Taken once the harness exists and before the run, so descriptors the harness already holds
    // do not count as growth.
    int before = open_descriptors();
    const HelpLine* lines = nullptr;
    // The buffer's address is noted when the menu first opens, to be compared after the twentieth
    // visit.
    h.press(letter_key('h')).then([&] { lines = help_viewer.help_lines.get(); });
    // The first Esc closes the page and the second the menu, so the next visit can start with the
    // help key again.
    h.press({letter_key('g'), key::esc, key::esc});
    for (int visit = 2; visit <= 20; ++visit) {
        h.press({letter_key('h'), letter_key('g')}).then([this, visit] { EXPECT_EQ(row(0), "page") << "visit " << visit; });
        h.press({key::esc, key::esc});
    }
    h.then([&] {
        EXPECT_EQ(open_descriptors(), before + 1) << "the help text alone stays open";
        EXPECT_EQ(help_viewer.help_lines.get(), lines) << "buffers are allocated once";
    });
    run_all();
    reset_program_state();
    EXPECT_EQ(open_descriptors(), before) << "a reset closes the help text";
}

struct BadFile {
    const char* name;
    std::string text;
    std::string index;
    std::string first_row;
    const char* foot;
};
void PrintTo(const BadFile& c, std::ostream* os) { *os << c.name; }

class BadHelpFiles : public HelpTest, public ::testing::WithParamInterface<BadFile> {};

// Whatever the files hold, the page shows, every key is answered and Esc leaves; the
// sanitizers watch the buffers.
TEST_P(BadHelpFiles, ShowWhatTheyCan) {
    const BadFile& b = GetParam();
    write_file("zt.hlp", b.text);
    write_file("zt.ndx", b.index);
    open_topic('g').then([this, b] {
        ASSERT_TRUE(page_open()) << h.screen_dump();
        EXPECT_EQ(row(0), b.first_row) << h.screen_dump();
        EXPECT_EQ(footer(), b.foot);
    });
    h.press(key::esc).then([this] {
        EXPECT_FALSE(page_open());
        EXPECT_EQ(h.text(4, 51, 17), "_ Getting started");
    });
    run_all();
}

std::string every_byte() {
    std::string s;
    for (int i = 0; i < 256; ++i) s += char(i);
    return s;
}

// The first row of the binary file: bytes 0-9 up to its first LF (NUL shown blank).
std::string binary_first_row() {
    // The loop starts at 1 because byte 0 is the blank already in the string, and ends before 10,
    // the LF that ends the row.
    std::string s = " ";
    for (int i = 1; i < 10; ++i) s += char(i);
    return s;
}

// The 10000-character line breaks into 127 pieces of up to 79 bytes, far more than the 22 rows of
// a page, hence the footer for more. An offset past the end, below zero or too large even for 64
// bits shows an empty page that already counts as the last one.
INSTANTIATE_TEST_SUITE_P(Files, BadHelpFiles, ::testing::Values(
    BadFile{"binary_bytes", every_byte() + every_byte(), "%started%\n0\n", binary_first_row(), footer_last},
    BadFile{"line_of_10000", std::string(10000, 'w') + "\n*END*\n", "%started%\n0\n", std::string(78, 'w'), footer_more},
    BadFile{"offset_past_end", "short\n*END*\n", "%started%\n99999\n", "", footer_last},
    BadFile{"offset_negative", "short\n*END*\n", "%started%\n-5\n", "", footer_last},
    BadFile{"offset_beyond_32_bits", "short\n*END*\n", "%started%\n99999999999999999999\n", "", footer_last},
    BadFile{"empty_help_text", "", "%started%\n0\n", "", footer_last},
    BadFile{"no_line_end_at_all", "one line without an end", "%started%\n0\n", "one line without an end", footer_last}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zintu::test
