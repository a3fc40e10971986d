// The load procedure: lines, limits, messages and the END OF SCRIPTS line.
#include <gtest/gtest.h>

#include "chip/chip_access.h"
#include "debug/code_window.h"
#include "listing/listing_fixture.h"

namespace zintu::test {
namespace {

using Loader = ListingTest;

constexpr uint8_t end_of_scripts_bytes[] = {0x00, 0x00, 0x08, 0x98, 0xFF, 0xFF, 0xFF, 0xFF};

void expect_end_of_scripts_at(int n, uint32_t offset) {
    EXPECT_EQ(listing.line_count, n);
    EXPECT_EQ(ListingTest::line_text(n), "END OF SCRIPTS");
    EXPECT_EQ(ListingTest::code_offset(n), offset);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(ListingTest::image_byte(offset + i), end_of_scripts_bytes[i]) << i;
    EXPECT_EQ(listing.emit_ptr.offset, offset + 9);  // one byte more than the instruction
}

TEST_F(Loader, EmptyFileGivesOnlyEndOfScripts) {
    EXPECT_EQ(load_text(""), 1);
    expect_end_of_scripts_at(1, 0);
    EXPECT_EQ(listing.start_line, 0);
    EXPECT_EQ(window_row(3), "64K mem was avail, script uses  0.0K");
    EXPECT_EQ(window_row(4), "code starts at SEG=0000 OFF=0000");
    EXPECT_EQ(h.console().keys_left(), 0u);  // the load waited for its key
}

TEST_F(Loader, FirstInstructionLandsAtOffsetFourAndEndOfScriptsFollowsUnaligned) {
    Listing l;
    l.plain("; a comment");
    l.code("00000000", "98080000", "00000001", "INT 1");
    l.code("00000008", "98080000", "00000002", "INT 2");
    EXPECT_EQ(load(l), 1);
    EXPECT_EQ(listing.start_line, 2);
    EXPECT_EQ(code_offset(2), 4u);
    EXPECT_EQ(code_offset(3), 12u);
    EXPECT_TRUE(listing.line_code_addr[1].is_null());
    expect_end_of_scripts_at(4, 20);
    EXPECT_EQ(window_row(4), "code starts at SEG=2000 OFF=0004");
}

TEST_F(Loader, LinesAreStoredDownwardFromTheTopOfThePool) {
    Listing l;
    l.plain("first");
    l.code("00000000", "98080000", "00000001", "INT 1");
    l.numbered("");  // a line that ends before the text column
    EXPECT_EQ(load(l), 1);
    EXPECT_EQ(listing.line_text[0].offset, 0xFFFE);
    EXPECT_EQ(line_text(1), "first");
    EXPECT_EQ(listing.line_text[1].offset, 0xFFFE - 6);
    EXPECT_EQ(line_text(2), "INT 1");
    EXPECT_EQ(listing.line_text[2].offset, 0xFFFE - 12);
    EXPECT_EQ(line_text(3), "");
    EXPECT_EQ(listing.line_text[3].offset, 0xFFFE - 13);
    EXPECT_EQ(line_text(4), "END OF SCRIPTS");
    EXPECT_EQ(listing.line_text[4].offset, 0xFFFE - 28);
    EXPECT_EQ(listing.text_bytes, 13u);  // END OF SCRIPTS is not counted
}

TEST_F(Loader, CarriageReturnLineEndsReadAsNewlines) {
    EXPECT_EQ(load_text("   1                             first\r\n   2                             second\r\n"), 1);
    EXPECT_EQ(line_text(1), "first");
    EXPECT_EQ(line_text(2), "second");
    EXPECT_EQ(listing.line_count, 3);
}

// How a listing ends: each case is four good lines and then a fifth.
struct EndCase {
    const char* name;
    const char* fifth;  // the whole fifth line
    int line_count;     // END OF SCRIPTS included
    const char* fifth_text;
};

class ListingEnd : public ListingTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(ListingEnd, EndsAfterTheLineAndAppendsEndOfScripts) {
    Listing l;
    for (int i = 0; i < 4; ++i) l.plain("line");
    l.raw(GetParam().fifth);
    l.numbered("                             never read");
    EXPECT_EQ(load(l), 1);
    EXPECT_EQ(listing.line_count, GetParam().line_count);
    EXPECT_EQ(line_text(listing.line_count), "END OF SCRIPTS");
    if (GetParam().fifth_text != nullptr) {
        EXPECT_EQ(line_text(5), GetParam().fifth_text);
        EXPECT_TRUE(listing.line_code_addr[5].is_null());
    }
    EXPECT_EQ(window_row(3), "64K mem was avail, script uses  0.0K");  // no message of its own
}

INSTANTIATE_TEST_SUITE_P(
    Loader, ListingEnd,
    ::testing::Values(EndCase{"DashLine", "-----\n", 5, nullptr},
                      EndCase{"BlankLine", "\n", 6, ""},
                      EndCase{"WrongNumber", "   7                             seven\n", 6, "seven"},
                      EndCase{"NoNumber", "                                 nothing\n", 6, "nothing"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Loader, AWrongNumberedLineKeepsNoCode) {
    Listing l;
    l.plain("line");
    l.raw("   9 00000000  98080000 00000001 INT 1\n");
    EXPECT_EQ(load(l), 1);
    EXPECT_EQ(listing.start_line, 0);
    EXPECT_TRUE(listing.line_code_addr[2].is_null());
    expect_end_of_scripts_at(3, 0);
}

TEST_F(Loader, AFirstLineNotNumberedOneIsNoListingButStillLoads) {
    EXPECT_EQ(load_text("Header of some other file\nmore\n"), 1);
    EXPECT_EQ(listing.line_count, 2);
    EXPECT_EQ(listing.start_line, 0);
    EXPECT_EQ(line_text(2), "END OF SCRIPTS");
    // The statistics follow the message, printed over its second line and scrolling it.
    EXPECT_EQ(window_row(2), "Sorry Charlie ...");
    EXPECT_EQ(window_row(3).substr(0, 36), "64K mem was avail, script uses  0.0K");
    EXPECT_EQ(window_row(4), "code starts at SEG=0000 OFF=0000");
}

TEST_F(Loader, ALongLineIsReadInPiecesOf255) {
    std::string line = "   1" + std::string(29, ' ') + std::string(221, 'a') + "b" + std::string(44, 'c') + "d";
    ASSERT_EQ(line.size(), 300u);
    EXPECT_EQ(load_text(line + "\n"), 1);
    // The first piece loses its last character as if it were the newline.
    EXPECT_EQ(line_text(1), std::string(221, 'a'));
    // The rest, 45 characters and the newline, is read as line 2: not numbered 2.
    EXPECT_EQ(listing.line_count, 3);
    EXPECT_EQ(line_text(2), std::string(11, 'c') + "d");
}

TEST_F(Loader, ScriptUsesFigureCountsTextAndCodeInThousands) {
    // 13 bytes of text, the address word at 4, 12315 bytes, END OF SCRIPTS' 9: 12345.
    Listing l;
    l.data("00000000", "b = 12315{0}");
    EXPECT_EQ(load(l), 1);
    EXPECT_EQ(listing.text_bytes + listing.emit_ptr.offset, 12345u);
    EXPECT_EQ(window_row(3), "64K mem was avail, script uses 12.3K");
}

Listing numbered_lines(int count) {
    Listing l;
    for (int i = 0; i < count; ++i) l.plain("; line");
    return l;
}

TEST_F(Loader, ListingOf1998LinesLoadsWithEndOfScriptsAs1999) {
    EXPECT_EQ(load(numbered_lines(1998)), 1);
    EXPECT_EQ(listing.line_count, 1999);
    EXPECT_EQ(line_text(1999), "END OF SCRIPTS");
}

// A 1999th line ends the load with the line-limit message, whatever it holds, except a
// '-' line, which is never read as a line.
struct LimitCase {
    const char* name;
    const char* line_1999;
    uint16_t result;
};

class LineLimit : public ListingTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(LineLimit, The1999thLineDecides) {
    Listing l = numbered_lines(1998);
    l.raw(GetParam().line_1999);
    EXPECT_EQ(load(l), GetParam().result);
    EXPECT_EQ(listing.line_count, 1999);
    if (GetParam().result == 0) {
        EXPECT_NE(line_text(1999), "END OF SCRIPTS");
        EXPECT_EQ(window_row(2), "Error...");
        EXPECT_EQ(window_row(3), "Zintu Currently has a 2000 line limit for .LIS files");
    } else {
        EXPECT_EQ(line_text(1999), "END OF SCRIPTS");
    }
}

INSTANTIATE_TEST_SUITE_P(Loader, LineLimit,
                         ::testing::Values(LimitCase{"Numbered", "1999                             ; more\n", 0},
                                           LimitCase{"Blank", "\n", 0},
                                           LimitCase{"WronglyNumbered", "   5\n", 0},
                                           LimitCase{"Dash", "-\n", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Loader, EveryLoadResetsTheCodeWindowLinesAndBreakpointFlag) {
    code_window.cursor_line = 17;
    code_window.exec_line = 9;
    listing.no_breakpoints_yet = 0;
    EXPECT_EQ(load(numbered_lines(3)), 1);
    EXPECT_EQ(code_window.cursor_line, 1);
    EXPECT_EQ(code_window.exec_line, 0);
    EXPECT_EQ(listing.no_breakpoints_yet, 1);
}

TEST_F(Loader, AMissingFileChangesNothing) {
    ASSERT_EQ(load(numbered_lines(3)), 1);
    code_window.cursor_line = 3;
    code_window.exec_line = 2;
    listing.no_breakpoints_yet = 0;
    EXPECT_EQ(load_file("NOPE.LIS"), 0);
    EXPECT_EQ(window_row(3), "ERROR: Can't find file=NOPE.LIS");
    EXPECT_EQ(window_row(4), "Press key to continue");
    EXPECT_EQ(listing.line_count, 4);
    EXPECT_EQ(code_window.cursor_line, 3);
    EXPECT_EQ(code_window.exec_line, 2);
    EXPECT_EQ(listing.no_breakpoints_yet, 0);
}

TEST_F(Loader, AShorterScriptLeavesTheBytesOfTheLongerOneBeyondIt) {
    Listing longer;
    longer.code("00000000", "11111111", "22222222", "one");
    longer.code("00000008", "33333333", "44444444", "two");
    longer.code("00000010", "66666666", "55555555", "three");
    ASSERT_EQ(load(longer), 1);
    Listing shorter;
    shorter.code("00000000", "98080000", "00000005", "INT 5");
    ASSERT_EQ(load(shorter), 1);
    EXPECT_EQ(image_word(12), 0x98080000u);  // END OF SCRIPTS over the old second line
    EXPECT_EQ(image_word(16), 0xFFFFFFFFu);
    EXPECT_EQ(listing.emit_ptr.offset, 21);
    EXPECT_EQ(image_word(20), 0x66666666u);  // past the new code: the old third line
    EXPECT_EQ(image_word(24), 0x55555555u);
    EXPECT_EQ(listing.line_count, 2);
}

TEST_F(Loader, AnOpenBraceListDoesNotReachIntoTheNextLoad) {
    Listing open;
    open.data("00000000", "x = {1, 2,");
    ASSERT_EQ(load(open), 1);
    ASSERT_EQ(last_load.brace_open, 1);
    // A line without an address field: a continuation only if the flag survived.
    Listing next;
    next.plain("  7, 8}");
    ASSERT_EQ(load(next), 1);
    EXPECT_EQ(last_load.brace_open, 0);
    EXPECT_TRUE(listing.line_code_addr[1].is_null());
    EXPECT_EQ(code_offset(2), 0u);  // END OF SCRIPTS at the very start: nothing emitted
}

// Every load that opened its file ends with the chip reset from zt00.rst, whether the
// listing loaded or not; a file that cannot be opened resets nothing.
struct ResetCase {
    const char* name;
    int lines;  // of the listing written; -1 for none
    uint16_t result;
};

class ChipResetAfterLoad : public ListingTest, public ::testing::WithParamInterface<ResetCase> {};

TEST_P(ChipResetAfterLoad, AppliesTheResetFileOnlyWhenTheFileOpened) {
    constexpr int srtcha = 37;
    write_file("zt00.rst", "SRTCHA = 0x12345;\n");
    write_register(srtcha, 0);
    if (GetParam().lines >= 0) write_file("T.LIS", numbered_lines(GetParam().lines).text());
    EXPECT_EQ(load_file("T.LIS"), GetParam().result);
    EXPECT_EQ(read_register(srtcha), GetParam().lines >= 0 ? 0x12345u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Loader, ChipResetAfterLoad,
                         ::testing::Values(ResetCase{"Loaded", 3, 1}, ResetCase{"LineLimit", 1999, 0},
                                           ResetCase{"Missing", -1, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Loader, MissingResetFileIsReportedBeforeTheStatistics) {
    std::remove("zt00.rst");
    h.then([&] { EXPECT_NE(h.screen_dump().find("ERROR: Can't find file=zt00.rst"), std::string::npos); });
    h.press(key::enter);  // the reset's message box; the load's own wait follows
    EXPECT_EQ(load(numbered_lines(2)), 1);
    EXPECT_EQ(h.console().keys_left(), 0u);
    EXPECT_EQ(window_row(4), "code starts at SEG=0000 OFF=0000");
}

} // namespace
} // namespace zintu::test
