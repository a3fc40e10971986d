// H (run to the cursor line) and O (step over a CALL) on the real chip: where they stop,
// what they report, and that they leave no patch and no breakpoint slot behind, across
// a CALL, a breakpoint and an INT, and on the SCSI bus.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "chip/register_table.h"
#include "debug/assembled_script.h"
#include "debug/breakpoints.h"
#include "listing/loaded_listing.h"
#include "sim/engine/siop.h"
#include "support/harness.h"

namespace zintu::test {
namespace {

constexpr int listing_top_row = 3;

// Line 4 calls sub (lines 7-9), line 5 is the instruction after the CALL, line 6 an INT;
// the callee holds an INT 2 before its RETURN when asked.
std::string calls(bool int_in_callee = false) {
    return std::string("; calls\n"
                       "start:\n"
                       "MOVE 0x01 TO SRTCHA0\n"
                       "CALL sub\n"
                       "MOVE 0x02 TO SRTCHA0\n"
                       "INT 1\n"
                       "sub:\n") +
           (int_in_callee ? "INT 2\n" : "MOVE 0x03 TO SRTCHB0\n") + "RETURN\n";
}

std::string box_row(const Harness& h, int r) {
    std::string s = h.text(4 + r, 25, 54);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}
bool box_shown(const Harness& h) { return h.char_at(3, 24) == 201; }

int marker_line(const Harness& h) {
    for (int r = 0; r < 11; ++r) {
        std::string row = h.text(listing_top_row + r, 1, 78);
        if (row.substr(4, 3) == " >>") return std::stoi(row.substr(0, 4));
    }
    return 0;
}

uint32_t code_word(int line, int k) {
    uint32_t words[2] = {};
    read_code_words(line_code_address(uint16_t(line)), words);
    return words[k];
}

bool no_slot_taken() {
    for (const BreakpointSlot& slot : breakpoints.breakpoint_slots)
        if (slot.line != 0) return false;
    return true;
}

struct Case {
    const char* name;
    bool int_in_callee;
    int dsp_line;         // D here first
    int breakpoint_line;  // B here first, 0 for none
    int cursor_line;      // then the cursor here
    char key;             // H or O
    const char* box;      // the first row of the box the stop shows, "" for none
    int stops_at;         // the >> line then
    const char* srtchb;   // SRTCHB then
};

class RunTo : public ::testing::TestWithParam<Case> {};

TEST_P(RunTo, StopsWhereAskedOrAtTheFirstOtherStopAndLeavesNothingPlanted) {
    const Case& c = GetParam();
    AssembledScript script(calls(c.int_in_callee));
    Harness h;
    h.press(key::enter);
    auto cursor_to = [&h](int from, int to) {
        for (int k = from; k < to; ++k) h.press(key::down);
        for (int k = from; k > to; --k) h.press(key::up);
    };
    cursor_to(1, c.dsp_line);
    h.press(letter_key('d'));
    int at = c.dsp_line;
    if (c.breakpoint_line != 0) {
        cursor_to(at, c.breakpoint_line);
        h.press(letter_key('b'));
        at = c.breakpoint_line;
    }
    cursor_to(at, c.cursor_line);
    uint32_t words[10][2] = {};
    h.then([&] {
        for (int line = 3; line <= 9; ++line)
            if (line != c.breakpoint_line) words[line][0] = code_word(line, 0), words[line][1] = code_word(line, 1);
    });
    h.press(letter_key(c.key));
    std::string box = "(none)";
    if (*c.box != '\0') {
        h.when([&] {
            if (!box_shown(h)) return false;
            box = box_row(h, 0);
            return true;
        }, key::esc, "the stop's box");
    }
    // A key only once the window shows the stop: one typed while the chip runs would
    // be the user giving up on it.
    h.when([&] { return !h.machine().siop().running() && !box_shown(h) && marker_line(h) != 0; },
           letter_key('x'), "the stop shown");
    h.then([&] { EXPECT_EQ(box, *c.box != '\0' ? c.box : "(none)") << h.screen_dump(); });
    h.then([&] {
        EXPECT_EQ(marker_line(h), c.stops_at) << h.screen_dump();
        EXPECT_EQ(h.text(16 + 38 % 8, 1 + 10 * 4 + 7, 8), c.srtchb);
        for (int line = 3; line <= 9; ++line) {
            if (line == c.breakpoint_line) continue;
            EXPECT_EQ(code_word(line, 0), words[line][0]) << "line " << line;
            EXPECT_EQ(code_word(line, 1), words[line][1]) << "line " << line;
        }
        if (c.breakpoint_line == 0 || c.breakpoint_line == c.stops_at) {
            EXPECT_TRUE(no_slot_taken());
        }
    });
    h.run(AssembledScript::args());
}

INSTANTIATE_TEST_SUITE_P(Cases, RunTo, ::testing::Values(
    Case{"H_across_a_call", false, 3, 0, 5, 'h', "  *** Cursor line reached ***", 5, "00000003"},
    Case{"H_into_the_callee", false, 3, 0, 8, 'h', "  *** Cursor line reached ***", 7, "00000000"},
    Case{"H_meets_a_breakpoint_first", false, 3, 8, 5, 'h', "  *** Software Breakpoint encountered ***", 7,
         "00000000"},
    Case{"H_meets_an_int_first", false, 5, 0, 8, 'h', "DMA Interrupt received", 7, "00000000"},
    Case{"H_on_the_dsp_line_leaves_it_first", false, 3, 0, 3, 'h', "DMA Interrupt received", 7, "00000003"},
    Case{"O_over_a_call", false, 4, 0, 4, 'o', "", 5, "00000003"},
    Case{"O_on_another_instruction_steps", false, 3, 0, 3, 'o', "", 4, "00000000"},
    Case{"O_meets_a_breakpoint_in_the_callee", false, 4, 9, 4, 'o', "  *** Software Breakpoint encountered ***", 9,
         "00000003"},
    Case{"O_meets_an_int_in_the_callee", true, 4, 0, 4, 'o', "DMA Interrupt received", 9, "00000000"}),
    [](const auto& info) { return std::string(info.param.name); });

// U after H or O goes back into that run, where its one-time stop stood planted: the
// stop goes with the run, so the line's own instruction is there again and S and R
// run it.
struct BackCase {
    const char* name;
    int dsp_line;
    int cursor_line;
    char key;
};

class BackFromRunTo : public ::testing::TestWithParam<BackCase> {};

TEST_P(BackFromRunTo, ULeavesNoOneTimeStopSoSAndRRunTheRealInstruction) {
    const BackCase& c = GetParam();
    AssembledScript script(calls());
    Harness h;
    h.press(key::enter);
    for (int k = 1; k < c.dsp_line; ++k) h.press(key::down);
    h.press(letter_key('d'));
    for (int k = c.dsp_line; k < c.cursor_line; ++k) h.press(key::down);
    uint32_t words[2] = {};
    h.then([&] { words[0] = code_word(5, 0), words[1] = code_word(5, 1); });
    h.press(letter_key(c.key));
    if (c.key == 'h') h.when([&] { return box_shown(h); }, key::esc, "the stop's box");
    h.when([&] { return !box_shown(h) && marker_line(h) == 5; }, letter_key('u'), "the stop on line 5");
    h.then([&] {
        EXPECT_EQ(code_word(5, 0), words[0]) << "the one-time stop is still in the image";
        EXPECT_EQ(code_word(5, 1), words[1]);
    });
    h.press(letter_key('s'));
    h.then([&] {
        EXPECT_FALSE(box_shown(h)) << h.screen_dump();
        EXPECT_EQ(marker_line(h), 6) << h.screen_dump();
        EXPECT_EQ(h.text(16 + 37 % 8, 1 + 10 * 4 + 7, 8), "00000002") << "line 5 moved its byte";
    });
    h.press(letter_key('r'));
    std::string box;
    h.when([&] {
        if (!box_shown(h)) return false;
        box = box_row(h, 0);
        return true;
    }, key::esc, "the stop's box");
    h.then([&] { EXPECT_EQ(box, "DMA Interrupt received") << "the INT on line 6, no planted stop"; });
    h.run(AssembledScript::args());
}

INSTANTIATE_TEST_SUITE_P(Cases, BackFromRunTo, ::testing::Values(
    BackCase{"H_then_U", 3, 5, 'h'},
    BackCase{"O_over_a_call_then_U", 4, 4, 'o'}),
    [](const auto& info) { return std::string(info.param.name); });

// On a line without code, or with DSP on no line, neither starts the chip.
TEST(RunToNothing, HOnALineWithoutCodeAndOWithDspOnNoLineDoNothing) {
    AssembledScript script(calls());
    Harness h;
    h.press(key::enter);
    uint64_t instructions = 0;
    h.then([&] { instructions = h.machine().siop().engine().instructions(); });
    h.press(letter_key('h'));  // the cursor stands on line 1, a comment
    h.press(letter_key('o'));  // DSP is where the reset file put it, on no line
    h.then([&] {
        EXPECT_EQ(h.machine().siop().engine().instructions(), instructions);
        EXPECT_FALSE(box_shown(h)) << h.screen_dump();
        EXPECT_EQ(marker_line(h), 0);
    });
    h.run(AssembledScript::args());
}

std::string demo_text() {
    std::ifstream in(std::string(ZINTU_DATA_DIR) + "/DEMO.LIS", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Through a selection, IDENTIFY, the INQUIRY command, its data and status, to the
// MESSAGE IN move.
TEST(RunToOnTheBus, HStopsOnTheLineWithTheBusInItsPhase) {
    TempFolder folder;
    std::ofstream("T.LIS", std::ios::binary) << demo_text();
    std::ofstream("zt00.rst", std::ios::binary) << [] {
        std::ifstream in(std::string(ZINTU_DATA_DIR) + "/zt00.rst", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }();
    Harness h;
    h.press(key::enter);
    for (int k = 1; k < 25; ++k) h.press(key::down);
    h.press(letter_key('d'));
    for (int k = 25; k < 36; ++k) h.press(key::down);  // MOVE 1, message_in, WHEN MSG_IN
    h.press(letter_key('h'));
    std::string box;
    h.when([&] {
        if (!box_shown(h)) return false;
        box = box_row(h, 0);
        return true;
    }, key::esc, "the stop's box");
    h.when([&] { return !box_shown(h) && marker_line(h) != 0; }, letter_key('x'), "the stop shown");
    h.then([&] {
        EXPECT_EQ(box, "  *** Cursor line reached ***") << h.screen_dump();
        EXPECT_EQ(marker_line(h), 36) << h.screen_dump();
        EXPECT_EQ(h.text(14, 2, 20), " MSG IN PHASE       ");
        EXPECT_EQ(std::string(line_text(36)).substr(0, 8), "MOVE 1, ");
    });
    h.run({"-T.LIS"});
}

} // namespace
} // namespace zintu::test
