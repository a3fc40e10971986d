// Going back to a cause in the debugger on the real chip: the memory window's O takes
// the machine to just after the last write into the marked byte and the code window
// shows the writing line (pressed again, the write before), and the code window's T
// goes back to where a breakpoint set now was last reached, then to the run's start.
#include <gtest/gtest.h>

#include <string>

#include "debug/assembled_script.h"
#include "listing/loaded_listing.h"
#include "support/harness.h"

namespace zintu::test {
namespace {

constexpr int listing_top_row = 3;

int marker_line(const Harness& h) {
    for (int r = 0; r < 11; ++r) {
        std::string row = h.text(listing_top_row + r, 1, 78);
        if (row.substr(4, 3) == " >>") return std::stoi(row.substr(0, 4));
    }
    return 0;
}

// The line drawn in the cursor's colours (brown on light grey).
int cursor_line(const Harness& h) {
    for (int r = 0; r < 11; ++r)
        if (h.attr_at(listing_top_row + r, 1) == 0x76) return std::stoi(h.text(listing_top_row + r, 1, 4));
    return 0;
}

// Lines 5 and 7 write the byte at 0x40000: 01, then 02.
constexpr const char* two_writes =
    "ABSOLUTE buf = 0x00040000\nABSOLUTE one = 0x00041000\nABSOLUTE two = 0x00041001\nstart:\n"
    "MOVE MEMORY 1, one, buf\nMOVE 0x01 TO SRTCHA0\nMOVE MEMORY 1, two, buf\nMOVE 0x02 TO SRTCHA0\nINT 1\n";

TEST(WhoWroteInTheDebugger, OTakesTheMachineToJustAfterEachWriteAndTheCodeWindowShowsItsLine) {
    AssembledScript script(two_writes);
    Harness h;
    h.machine().mem_write(0x41000, 0x01);
    h.machine().mem_write(0x41001, 0x02);
    h.press(key::enter);
    for (int k = 1; k < 4; ++k) h.press(key::down);
    h.press(letter_key('d')).press(letter_key('r'));
    h.when_on_screen("DMA Interrupt received", key::esc);
    h.press(key::esc).press(letter_key('w')).press(letter_key('m')).type("40000000").press(key::enter);
    std::vector<std::string> boxes;
    auto answer = [&](const std::string& first, const std::string& second) {
        h.press(letter_key('o'));
        h.when([&h, &boxes, first, second] {
            if (!h.on_screen(first)) return false;
            boxes.push_back(h.on_screen(second) ? second : "(not) " + second);
            return true;
        }, key::esc, "a box with " + first);
    };
    answer("Byte 00040000: 01 became 02", "by line 7: MOVE MEMORY 1, two, buf");
    h.then([&] { EXPECT_EQ(h.text(8, 2, 60).substr(11, 2), "02") << h.screen_dump(); });
    answer("Byte 00040000: 00 became 01", "by line 5: MOVE MEMORY 1, one, buf");
    h.then([&] { EXPECT_EQ(h.text(8, 2, 60).substr(11, 2), "01") << "the page shows the byte then" << h.screen_dump(); });
    answer("no write since the history began", "(the last listing load");
    h.press(key::esc).press(letter_key('c'));  // the memory window closed, Window, open Code
    h.then([&] {
        EXPECT_EQ(marker_line(h), 6) << ">> on the line after the write" << h.screen_dump();
        EXPECT_EQ(cursor_line(h), 5) << "the cursor on the writing line";
    });
    h.run(AssembledScript::args());
    EXPECT_EQ(boxes, (std::vector<std::string>{"by line 7: MOVE MEMORY 1, two, buf", "by line 5: MOVE MEMORY 1, one, buf",
                                                "(the last listing load"}));
}

// A loop of three passes (SRTCHA counts them) with INT 1 after; B on the loop's
// first line only once the run is over.
constexpr const char* three_passes =
    "start:\nMOVE 0x00 TO SRTCHA0\nagain:\nMOVE SRTCHA0 + 1 TO SRTCHA0\nMOVE SRTCHA0 TO SFBR\n"
    "JUMP again, IF NOT 0x03\nINT 1\n";

TEST(BackToLastStopInTheDebugger, TGoesToWhereABreakpointSetNowWasLastReachedThenToTheStart) {
    AssembledScript script(three_passes);
    Harness h;
    h.press(key::enter);
    h.press(letter_key('d')).press(letter_key('r'));  // D on start:
    h.when_on_screen("DMA Interrupt received", key::esc);
    h.press(key::home);
    for (int k = 1; k < 4; ++k) h.press(key::down);
    h.press(letter_key('b'));  // line 4, the instruction again: labels
    h.press(letter_key('t'));
    h.then([&] {
        EXPECT_EQ(marker_line(h), 3) << h.screen_dump();  // again: and its instruction share the address
        EXPECT_EQ(h.text(21, 48, 8), "00000002") << "before the third pass" << h.screen_dump();
    });
    h.press(letter_key('t'));
    h.then([&] { EXPECT_EQ(h.text(21, 48, 8), "00000001") << "before the second pass"; });
    h.press(letter_key('t'));
    h.then([&] { EXPECT_EQ(h.text(21, 48, 8), "00000000") << "before the first pass"; });
    h.press(letter_key('t'));
    h.then([&] { EXPECT_EQ(marker_line(h), 1) << "the start of the run" << h.screen_dump(); });
    h.run(AssembledScript::args());
}

} // namespace
} // namespace zintu::test
