// The listing search (text, line number, ">") and the bus-phase line.
#include <gtest/gtest.h>

#include "chip/register_table.h"
#include "debug/bus_phase.h"
#include "debug/code_window.h"
#include "debug/listing_search.h"
#include "listing/listing_fixture.h"
#include "screen/window.h"

namespace zintu::test {
namespace {

// 1 comment, 2 MOVE, 3 JUMP, 4 move, 5 "abc" without "abc def", 6 Move, 7 INT,
// 8-20 fillers, 21 END OF SCRIPTS.
constexpr uint16_t last_line = 21;

// Line numbers follow the order of these calls: seven lines, then the loop, where k is the number
// its filler lands on. That makes 20; the 21st, END OF SCRIPTS, comes with loading. A line added
// or moved here shifts the expected numbers in the tests below.
Listing script() {
    Listing l;
    l.plain("; setup");
    l.code("00000000", "0E000001", "00000000", "MOVE 1, x");
    l.code("00000008", "80080000", "00000000", "JUMP next");
    l.code("00000010", "0E000002", "00000000", "move 2, y");
    l.plain("; abc then def");
    l.code("00000018", "0E000003", "00000000", "Move 3, z");
    l.code("00000020", "98080000", "00000001", "INT 1");
    for (int k = 8; k <= 20; ++k) l.plain("; filler " + std::to_string(k));
    return l;
}

class ListingSearch : public ListingTest {
protected:
    // A failed ASSERT here skips the test body, so no search runs on a listing whose line numbers
    // differ from those expected.
    void SetUp() override {
        ASSERT_EQ(load(script()), 1) << window_text();
        ASSERT_EQ(listing.line_count, last_line);
    }

    // The prompt as it stands in row 14 from column 1.
    std::string prompt_row() const { return h.text(14, 1, 40); }

    // Types the text into the prompt (nothing typed keeps the text offered) and takes it.
    uint16_t search(uint16_t cursor, const std::string& typed) {
        // The keys are queued before the call because search_listing reads them while it runs;
        // queued afterwards they would come too late for its prompt.
        h.type(typed).press(key::enter);
        return search_listing(cursor);
    }
};

// An empty typed sends Enter alone, so those cases rest on the prompt offering blanks when a test
// starts.
struct SearchCase {
    const char* name;
    uint16_t cursor;
    const char* typed;
    uint16_t found;
};

class SearchForms : public ListingSearch, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(SearchForms, GiveTheNewCursorLine) {
    const SearchCase& c = GetParam();
    EXPECT_EQ(search(c.cursor, c.typed), c.found) << h.screen_dump();
}

INSTANTIATE_TEST_SUITE_P(
    Listing, SearchForms,
    ::testing::Values(
        // Text: any case, from the line after the cursor, wrapping, cut at a blank.
        SearchCase{"TextFromTheNextLine", 1, "MOVE", 2}, SearchCase{"TextInLowerCase", 2, "MOVE", 4},
        SearchCase{"TextInMixedCase", 4, "mOvE", 6}, SearchCase{"TextWrapsToTheFirst", 6, "MOVE", 2},
        SearchCase{"TextOnlyOnTheCursorLineIsFoundLast", 7, "int", 7},
        SearchCase{"TextCutAtItsFirstBlank", 1, "abc def", 5},
        SearchCase{"EndOfScriptsIsALineToo", 3, "scripts", last_line},
        // Blanks alone (nothing typed) and a leading blank: the empty pattern, the next line.
        SearchCase{"BlanksGiveTheNextLine", 3, "", 4}, SearchCase{"BlanksAfterTheLastLineGiveLineOne", last_line, "", 1},
        SearchCase{"ABlankBeforeTheNumberIsNoNumber", 3, " 12", 4},
        // Line numbers.
        SearchCase{"NumberZeroIsLineOne", 5, "0", 1}, SearchCase{"NumberWithinTheListing", 5, "12", 12},
        SearchCase{"NumberThenLetters", 5, "12abc", 12}, SearchCase{"NumberOfTheLastLine", 5, "21", last_line},
        SearchCase{"NumberBeyondTheListing", 5, "9999999999", last_line},
        SearchCase{"ACursorOutsideTheListingSearchesFromLineOne", 0, "move", 2}),
    [](const auto& info) { return std::string(info.param.name); });

// The check is queued ahead of the typed text, so it sees the prompt while the field is still
// blank. The label takes columns 1 to 22 and the field the ten from 23, which is offset 22 in
// prompt_row().
TEST_F(ListingSearch, ThePromptAndItsWindow) {
    h.then([&] {
        EXPECT_EQ(prompt_row(), "Enter Search string >                   ");
        EXPECT_TRUE(h.attr_span(14, 1, 22, 0x70));   // black on light grey
        EXPECT_TRUE(h.attr_span(14, 23, 10, 0x07));  // the field
    });
    search(1, "MOVE");
    EXPECT_NE(h.text(14, 1, 22), "Enter Search string > ");  // closed again
}

// The text outlives each call, so Enter alone repeats it. Feeding each result back as the cursor
// walks 2, 4, 6 and wraps to 2.
TEST_F(ListingSearch, TheSameTextAgainFindsTheNextOccurrence) {
    uint16_t cursor = search(1, "move");
    EXPECT_EQ(cursor, 2);
    h.then([&] { EXPECT_EQ(prompt_row().substr(22, 10), "move      "); });
    cursor = search(cursor, "");
    EXPECT_EQ(cursor, 4);
    EXPECT_EQ(search(cursor, ""), 6);
    EXPECT_EQ(search(6, ""), 2);
}

// The order of the queue matters: the check after Enter runs while the message is up, and the q
// then answers it. An empty queue at the end shows that the message really took that key.
TEST_F(ListingSearch, NoMatchSaysSoWaitsForAKeyAndKeepsTheCursor) {
    h.type("nowhere").press(key::enter);
    h.then([&] { EXPECT_EQ(prompt_row(), "Can't find match for Search String      "); });
    h.press(letter_key('q'));
    EXPECT_EQ(search_listing(5), 5);
    EXPECT_EQ(h.console().keys_left(), 0u);
}

TEST_F(ListingSearch, GreaterThanGoesWhereTheChipStandsAndIsOfferedDoubled) {
    code_window.exec_line = 7;
    EXPECT_EQ(search(1, ">"), 7);
    EXPECT_STREQ(listing_search.listing_search_text, ">>");
    h.then([&] { EXPECT_EQ(prompt_row().substr(22, 10), ">>        "); });
    code_window.exec_line = 0;
    EXPECT_EQ(search(12, ""), 1);  // ">>" taken as it is offered; no exec line: line 1
}

TEST_F(ListingSearch, WithoutItsWindowTheCursorStaysInsideTheListing) {
    // One-cell windows are opened until wn_open returns null, so the search can't get one for its
    // prompt. It then only limits the cursor to 1 through 21: 0 becomes 1 and 999 becomes 21.
    std::vector<WindowHandle> filling;
    while (WindowHandle w = wn_open(page_no_border, 0, 0, 1, 1, 0x07, 0x07)) filling.push_back(w);
    EXPECT_EQ(search_listing(5), 5);
    EXPECT_EQ(search_listing(0), 1);
    EXPECT_EQ(search_listing(999), last_line);
    EXPECT_EQ(h.console().keys_left(), 0u);  // no key was asked for
    for (WindowHandle w : filling) wn_close(w);
}

TEST(ListingSearchWithoutAListing, FindsNothingAndKeepsTheCursor) {
    Harness h;
    h.start_screen();
    h.press({letter_key('m'), key::enter});
    h.then([&] { EXPECT_EQ(h.text(14, 1, 34), "Can't find match for Search String"); });
    h.press(key::esc);
    EXPECT_EQ(search_listing(0), 0);
    h.type("7").press(key::enter);
    EXPECT_EQ(search_listing(0), 0);
}

// The expected texts are padded to the full 14 and 5 columns, so leftovers of a longer text would
// fail the comparison.
struct PhaseCase {
    const char* name;
    uint8_t sbcl;
    const char* phase;
    const char* atn;
};

class BusPhase : public ::testing::TestWithParam<PhaseCase> {};

TEST_P(BusPhase, DecodesSbclAsLastRead) {
    const PhaseCase& c = GetParam();
    Harness h;
    h.start_screen();
    WindowHandle w = wn_open(page_no_border, 14, 2, 20, 1, 0x38, 0x38);
    ASSERT_NE(w, nullptr);
    // The first call leaves UNKNOWN PHASE and w/ATN in the window; the second must overwrite both,
    // with blanks where its own text is shorter or ATN is off.
    register_table[reg::SBCL].last_low_byte = 0xFF;  // a phase with ATN first: both are covered
    show_bus_phase(w);
    register_table[reg::SBCL].last_low_byte = c.sbcl;
    show_bus_phase(w);
    EXPECT_EQ(h.text(14, 3, 14), c.phase);
    EXPECT_EQ(h.text(14, 17, 5), c.atn);
    EXPECT_TRUE(h.attr_span(14, 2, 20, 0x38));  // the window's own attribute
}

// Bit 0x20 is BSY, 0x10 SEL, 0x08 ATN, and the low three are MSG, C/D and I/O. So 0x2F is BSY, ATN
// and all three: MSG IN with ATN. REQ and ACK, the top two bits, don't change the name, as 0xE1
// shows. 0x24 has MSG without C/D, which names no phase.
INSTANTIATE_TEST_SUITE_P(
    Sbcl, BusPhase,
    ::testing::Values(PhaseCase{"BusFree", 0x00, "SCSI BUS FREE ", "     "},
                      PhaseCase{"Selection", 0x10, "SELECTION     ", "     "},
                      PhaseCase{"SelectionWithAtn", 0x18, "SELECTION     ", "w/ATN"},
                      PhaseCase{"Reselection", 0x11, "RESELECTION   ", "     "},
                      PhaseCase{"DataOut", 0x20, "DATA OUT PHASE", "     "},
                      PhaseCase{"DataInWithReqAndAck", 0xE1, "DATA IN PHASE ", "     "},
                      PhaseCase{"Command", 0x22, "COMMAND PHASE ", "     "},
                      PhaseCase{"Status", 0x23, "STATUS PHASE  ", "     "},
                      PhaseCase{"MsgOutWithReq", 0xA6, "MSG OUT PHASE ", "     "},
                      PhaseCase{"MsgInWithAtn", 0x2F, "MSG IN PHASE  ", "w/ATN"},
                      PhaseCase{"MsgWithoutBusy", 0x24, "UNKNOWN PHASE ", "     "},
                      PhaseCase{"EverythingAsserted", 0xFF, "UNKNOWN PHASE ", "w/ATN"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zintu::test

namespace zintu::test {
namespace {

// The example listing: the search and a breakpoint on what it finds.
class DemoSearch : public ListingTest {
protected:
    void SetUp() override { ASSERT_EQ(load_file(std::string(ZINTU_DATA_DIR) + "/DEMO.LIS"), 1) << window_text(); }
};

// The second search sends only Enter and reuses "select". Its result must lie beyond the first,
// which rules out a wrap back to the same line.
TEST_F(DemoSearch, FindsBothSelectsInTurnAndTheLabelAfterThem) {
    h.type("select").press(key::enter);
    uint16_t first = search_listing(listing.start_line);
    EXPECT_EQ(line_text(first).substr(0, 10), "SELECT ATN");
    h.press(key::enter);
    uint16_t second = search_listing(first);
    EXPECT_GT(second, first);
    EXPECT_EQ(line_text(second).substr(0, 10), "SELECT ATN");
    h.type("reselected").press(key::enter);  // ten places: the colon would not fit
    uint16_t label = search_listing(second);
    EXPECT_EQ(line_text(label), "reselected:");
    EXPECT_EQ(listing.line_code_addr[label], listing.line_code_addr[label + 1]);  // labels the INT after it
}

} // namespace
} // namespace zintu::test
