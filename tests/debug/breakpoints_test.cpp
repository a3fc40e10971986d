// Breakpoints: the stop instruction and the *** mark, their exact undoing, the slots,
// the label that shares its instruction's address, the first toggle after a load, and
// the list window.
#include <gtest/gtest.h>

#include "debug/breakpoint_list.h"
#include "debug/breakpoints.h"
#include "listing/listing_fixture.h"

namespace zintu::test {
namespace {

// Two little-endian 32-bit words, 98080000 and FFFFFFFF. The first is the same opcode as the INT
// lines in script(), so a planted breakpoint is itself an interrupt instruction.
constexpr uint8_t stop_bytes[] = {0x00, 0x00, 0x08, 0x98, 0xFF, 0xFF, 0xFF, 0xFF};

// Line numbers of the listing below.
constexpr uint16_t data_line = 2, label_line = 3, labelled_line = 4, comment_line = 5, short_line = 6,
                   first_filler = 7, filler_count = 30;
// 7 + 30 = 37, the line after the last filler. script() does not add it itself.
constexpr uint16_t end_line = first_filler + filler_count;  // END OF SCRIPTS

// Eight digits and the terminator fill the nine bytes exactly; a 32-bit value cannot need more.
std::string hex8(uint32_t v) {
    char text[9];
    std::snprintf(text, sizeof text, "%08X", v);
    return text;
}

// A value and data before the start, a label and the instruction it labels, a comment
// among the code, an instruction with a two-character text, then numbered moves.
Listing script() {
    Listing l;
    l.plain("ABSOLUTE fixed = 0x1234");
    l.data("00000010", "buf = {1, 2, 3, 4}");
    // The label has address 0, the same as the INT on the next line, which makes the two lines
    // compete for one breakpoint.
    l.data("00000000", "loop:");
    l.code("00000000", "98080000", "00000001", "INT 1");
    l.plain("; a comment among the code");
    l.code("00000008", "98080000", "00000002", "ab");
    for (uint16_t k = 0; k < filler_count; ++k)
        l.code(hex8(0x10 + 8u * k), hex8(0x0E000000u + k), hex8(0x1000u + k), "MOVE " + std::to_string(k) + ", line");
    return l;
}

class Breakpoints : public ListingTest {
protected:
    // A failed assertion here keeps the test body from running on a script that did not load.
    void SetUp() override { ASSERT_EQ(load(script()), 1) << window_text(); }

    // The whole 64 KiB image, which holds both the code and the listing text, so a comparison also
    // catches a stray write outside the toggled line.
    static std::vector<uint8_t> image() { return memory(image_physical, 0x10000); }
    static std::vector<uint8_t> code_bytes(uint16_t n) { return memory(physical_of_line(n), 8); }
    static std::vector<uint8_t> stop() { return std::vector<uint8_t>(std::begin(stop_bytes), std::end(stop_bytes)); }

    // The list window as the Bkpts item shows it: 10 rows inside the frame at 3, 24.
    // `while_shown` runs while the window stands.
    std::vector<std::string> listed(std::function<void()> while_shown = [] {}) {
        // The order matters: the row capture and the Esc are queued first, then list_breakpoints()
        // shows the window and uses them up. The rows can be captured by reference because that
        // call returns before `rows` goes out of scope.
        std::vector<std::string> rows;
        h.then([&] {
            while_shown();
            for (int r = 0; r < 10; ++r) {
                std::string row = h.text(4 + r, 25, 54);
                while (!row.empty() && row.back() == ' ') row.pop_back();
                rows.push_back(row);
            }
        });
        h.press(key::esc);
        list_breakpoints();
        return rows;
    }
};

struct MarkCase {
    const char* name;
    uint16_t line;
    const char* marked_text;
};

class PlantAndRemove : public Breakpoints, public ::testing::WithParamInterface<MarkCase> {};

// The first toggle plants and the second removes. Comparing the image afterwards shows that the
// saved instruction and the saved characters both came back.
TEST_P(PlantAndRemove, MarksTheLineAndPutsTheBytesAndTheTextBackExactly) {
    const MarkCase& c = GetParam();
    std::vector<uint8_t> before = image();
    std::string text_before = line_text(c.line);
    EXPECT_EQ(toggle_breakpoint(c.line), 0);
    EXPECT_EQ(code_bytes(c.line), stop());
    EXPECT_EQ(line_text(c.line), c.marked_text);
    EXPECT_TRUE(breakpoint_planted_at(listing.line_code_addr[c.line]));
    EXPECT_EQ(toggle_breakpoint(c.line), 0);
    EXPECT_EQ(line_text(c.line), text_before);
    // Compared as a bool so that a failure does not print two 64 KiB vectors.
    EXPECT_TRUE(image() == before) << "the image differs from the loaded one";
    EXPECT_FALSE(breakpoint_planted_at(listing.line_code_addr[c.line]));
}

// The mark overwrites up to three characters in place, so MOVE 0 becomes ***E 0. A two-character
// text gets only two stars, since a third would overwrite its terminator and run it into whatever
// follows.
INSTANTIATE_TEST_SUITE_P(
    Lines, PlantAndRemove,
    ::testing::Values(MarkCase{"Instruction", first_filler, "***E 0, line"},
                      MarkCase{"Label", label_line, "***p:"},
                      MarkCase{"ShortTextKeepsItsTerminator", short_line, "**"},
                      MarkCase{"EndOfScriptsRewritesTheSameStop", end_line, "*** OF SCRIPTS"}),
    [](const auto& info) { return std::string(info.param.name); });

// This heading stands for no toggle since the load. Once there has been one, the other heading
// stays even when no breakpoint is left, as the next test shows.
TEST_F(Breakpoints, RightAfterALoadTheListHasNothingToShow) {
    std::vector<std::string> rows = listed([&] {
        EXPECT_TRUE(h.attr_span(4, 26, 27, 0x70));
        EXPECT_TRUE(h.attr_span(5, 26, 22, 0x74));
    });
    EXPECT_EQ(rows[0], " No Break points to Show ...");
    EXPECT_EQ(rows[1], " No Break Points found.");
}

TEST_F(Breakpoints, SetAndRemovedLeavesTheHeadingAndNothingFound) {
    toggle_breakpoint(first_filler);
    toggle_breakpoint(first_filler);
    std::vector<std::string> rows = listed();
    EXPECT_EQ(rows[0], " The following lines have break points:");
    EXPECT_EQ(rows[1], " No Break Points found.");
}

TEST_F(Breakpoints, ListedInSlotOrderNotByLineNumber) {
    const uint16_t l10 = first_filler + 3, l20 = first_filler + 13, l30 = first_filler + 23;
    toggle_breakpoint(l30);
    toggle_breakpoint(l10);
    toggle_breakpoint(l30);
    toggle_breakpoint(l20);  // takes the slot l30 left
    std::vector<std::string> rows = listed();
    EXPECT_EQ(rows[0], " The following lines have break points:");
    EXPECT_EQ(rows[1], "Line number " + std::to_string(l20));
    EXPECT_EQ(rows[2], "Line number " + std::to_string(l10));
    EXPECT_EQ(rows[3], "");
    EXPECT_EQ(breakpoints.breakpoint_slots[0].line, l20);
    EXPECT_EQ(breakpoints.breakpoint_slots[1].line, l10);
}

TEST_F(Breakpoints, ANinthIsRefusedAndChangesNothing) {
    for (uint16_t k = 0; k < 8; ++k) ASSERT_EQ(toggle_breakpoint(uint16_t(first_filler + k)), 0);
    std::vector<uint8_t> before = image();
    EXPECT_EQ(toggle_breakpoint(first_filler + 8), 1);
    EXPECT_TRUE(image() == before);
    std::vector<std::string> rows = listed();
    for (uint16_t k = 0; k < 8; ++k) EXPECT_EQ(rows[1 + k], "Line number " + std::to_string(first_filler + k));
}

// A breakpoint belongs to an address but is held by the line that set it. Toggling the other line
// at that address neither adds a second one nor removes the first. A second one would save the
// stop bytes as if they were the original instruction.
TEST_F(Breakpoints, ALabelAndItsInstructionShareOneBreakpoint) {
    std::vector<uint8_t> before = image();
    std::string instruction_text = line_text(labelled_line);
    toggle_breakpoint(label_line);
    EXPECT_EQ(toggle_breakpoint(labelled_line), 0);  // the label holds the address
    EXPECT_EQ(line_text(labelled_line), instruction_text);
    EXPECT_EQ(breakpoint_line_at(listing.line_code_addr[labelled_line]), label_line);
    toggle_breakpoint(label_line);
    EXPECT_TRUE(image() == before) << "the labelled instruction is back";

    toggle_breakpoint(labelled_line);  // and the other way round
    EXPECT_EQ(toggle_breakpoint(label_line), 0);
    EXPECT_EQ(line_text(label_line), "loop:");
    EXPECT_EQ(breakpoint_line_at(listing.line_code_addr[label_line]), labelled_line);
    EXPECT_EQ(code_bytes(labelled_line), stop());
}

TEST_F(Breakpoints, LinesWithoutCodeOrBeforeTheStartAreRefusedSilently) {
    std::vector<uint8_t> before = image();
    // The data line's listed address, 00000010, is also that of the first filler, so a matching
    // address alone must not make it acceptable.
    for (uint16_t line : {uint16_t(0), uint16_t(1), data_line, comment_line, uint16_t(end_line + 1), uint16_t(0xFFFF)})
        EXPECT_EQ(toggle_breakpoint(line), 0) << line;
    EXPECT_TRUE(image() == before);
    EXPECT_EQ(listed()[1], " No Break Points found.");
}

// A load replaces the image, so bytes saved from the old one must not be written into the new. The
// old slots are ignored by the list and discarded at the next toggle.
TEST_F(Breakpoints, TheFirstToggleAfterALoadDropsTheOldOnesWithoutWritingBack) {
    toggle_breakpoint(first_filler);
    toggle_breakpoint(first_filler + 1);
    ASSERT_EQ(load(script()), 1);  // the same script again: the marks are gone
    EXPECT_EQ(line_text(first_filler), "MOVE 0, line");
    EXPECT_FALSE(breakpoint_planted_at(listing.line_code_addr[first_filler]));
    EXPECT_EQ(listed()[0], " No Break points to Show ...");  // the old slots do not count

    std::vector<uint8_t> before = image();
    toggle_breakpoint(first_filler + 5);
    std::vector<uint8_t> after = image();
    uint32_t code = code_offset(first_filler + 5);
    uint32_t text = listing.line_text[first_filler + 5].offset;
    for (uint32_t i = 0; i < after.size(); ++i) {
        bool patched = (i >= code && i < code + 8) || (i >= text && i < text + 3);
        if (!patched) {
            // Stops at the first stray byte instead of reporting up to 65536 of them.
            ASSERT_EQ(after[i], before[i]) << "offset " << i;
        }
    }
    EXPECT_EQ(toggle_breakpoint(first_filler), 0);  // a fresh breakpoint, not a removal
    EXPECT_EQ(code_bytes(first_filler), stop());
    std::vector<std::string> rows = listed();
    EXPECT_EQ(rows[1], "Line number " + std::to_string(first_filler + 5));
    EXPECT_EQ(rows[2], "Line number " + std::to_string(first_filler));
}

// Uses ListingTest directly, since the Breakpoints fixture would load script() first.
TEST_F(ListingTest, WithoutCodeOnlyEndOfScriptsTakesABreakpoint) {
    Listing l;
    l.plain("; only a comment");
    ASSERT_EQ(load(l), 1);
    EXPECT_EQ(toggle_breakpoint(1), 0);
    EXPECT_EQ(line_text(1), "; only a comment");
    EXPECT_EQ(toggle_breakpoint(2), 0);
    EXPECT_EQ(line_text(2), "*** OF SCRIPTS");
    EXPECT_TRUE(breakpoint_planted_at(listing.line_code_addr[2]));
}

TEST(BreakpointsWithoutAListing, ToggleChangesNothing) {
    Harness h;
    h.start_screen();
    std::vector<uint8_t> before = ListingTest::memory(image_physical, 0x10000);
    for (uint16_t line : {uint16_t(0), uint16_t(1), uint16_t(1998)}) EXPECT_EQ(toggle_breakpoint(line), 0);
    EXPECT_TRUE(ListingTest::memory(image_physical, 0x10000) == before);
    // A default pointer, as a line without code might supply, must not pass for a planted
    // breakpoint.
    EXPECT_FALSE(breakpoint_planted_at(FarPtr{}));
}

TEST(BreakpointMenu, TheBarsBkptsItemShowsTheListUntilAKey) {
    Harness h;
    h.press(letter_key('b'));
    h.then([&] { EXPECT_EQ(h.text(4, 26, 27), "No Break points to Show ..."); });
    h.press(key::enter);
    // The key must close the window, so its heading may no longer be on the screen.
    h.then([&] { EXPECT_NE(h.text(4, 26, 27), "No Break points to Show ..."); });
    h.run();
}

} // namespace
} // namespace zintu::test
