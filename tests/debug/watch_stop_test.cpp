// A stop on watched memory in the debugger: the memory window's W, then R in the code
// window, and the box naming the address, the old and new byte and the writing line.
#include <gtest/gtest.h>

#include <string>

#include "debug/assembled_script.h"
#include "support/harness.h"

namespace zintu::test {
namespace {

constexpr int listing_top_row = 3;

std::string box_row(const Harness& h, int r) {
    std::string s = h.text(4 + r, 25, 54);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

int marker_line(const Harness& h) {
    for (int r = 0; r < 11; ++r) {
        std::string row = h.text(listing_top_row + r, 1, 78);
        if (row.substr(4, 3) == " >>") return std::stoi(row.substr(0, 4));
    }
    return 0;
}

struct MoveCase {
    const char* name;
    const char* move;  // line 4
    bool watched_write;
};

class WatchStop : public ::testing::TestWithParam<MoveCase> {};

// D on line 4, then the memory window's W on 4000:0000 and three bytes after it, back
// to the code window and R.
TEST_P(WatchStop, AWriteIsReportedWithItsLineAndAReadIsNot) {
    AssembledScript script(std::string("ABSOLUTE buf = 0x00040000\nABSOLUTE out = 0x00041000\nstart:\n") +
                           GetParam().move + "\nINT 1\n");
    Harness h;
    h.machine().mem_write(0x41000, 0x5a);
    h.press(key::enter);  // the load window's wait
    for (int k = 1; k < 4; ++k) h.press(key::down);
    h.press(letter_key('d')).press(key::esc);
    h.press(letter_key('w')).press(letter_key('m')).type("40000000").press(key::enter);
    h.press(letter_key('w')).type("3").press(key::enter).press(key::esc);  // the watch, its box
    h.press(key::esc).press(letter_key('c'));                              // Window, open Code
    h.press(letter_key('r'));
    h.then([&] {
        if (GetParam().watched_write) {
            EXPECT_EQ(box_row(h, 0), "Watched memory written at 00040000:") << h.screen_dump();
            EXPECT_EQ(box_row(h, 1), "byte 00 became 5a");
            EXPECT_EQ(box_row(h, 2), std::string("by line 4: ") + GetParam().move);
        } else {
            EXPECT_EQ(box_row(h, 0), "DMA Interrupt received") << h.screen_dump();
        }
    });
    h.press(key::esc);
    h.then([&] {
        // After the write: >> on the next line, and R goes on to INT 1.
        EXPECT_EQ(marker_line(h), GetParam().watched_write ? 5 : 6) << h.screen_dump();
    });
    if (GetParam().watched_write) {
        h.press(letter_key('r'));
        h.then([&] { EXPECT_EQ(box_row(h, 0), "DMA Interrupt received") << h.screen_dump(); });
    }
    h.run(AssembledScript::args());
}

INSTANTIATE_TEST_SUITE_P(Moves, WatchStop, ::testing::Values(
    MoveCase{"write", "MOVE MEMORY 4, out, buf", true},
    MoveCase{"read", "MOVE MEMORY 4, buf, out", false}),
    [](const auto& info) { return std::string(info.param.name); });

// The slow run (W) stops at a watch's stop too: after the box's key it waits for the
// next command with >> on the line after the write.
TEST(WatchStopSlowRun, EndsTheSlowRun) {
    AssembledScript script(
        "ABSOLUTE buf = 0x00040000\nABSOLUTE out = 0x00041000\nstart:\nMOVE 0x01 TO SRTCHA0\n"
        "MOVE MEMORY 4, out, buf\nMOVE 0x02 TO SRTCHA0\nMOVE 0x03 TO SRTCHA0\nINT 1\n");
    Harness h;
    h.machine().mem_write(0x41000, 0x5a);
    h.press(key::enter);
    for (int k = 1; k < 4; ++k) h.press(key::down);
    h.press(letter_key('d')).press(key::esc);
    h.press(letter_key('w')).press(letter_key('m')).type("40000000").press(key::enter);
    h.press(letter_key('w')).type("3").press(key::enter).press(key::esc);
    h.press(key::esc).press(letter_key('c'));
    h.press(letter_key('w'));
    uint64_t at_box = 0;
    auto instructions = [&h] { return h.machine().siop().engine().instructions(); };
    h.when([&] {
        at_box = instructions();
        return h.on_screen("Watched memory written");
    }, key::esc, "the watch's box");
    std::string seen;
    h.when([&] {
        if (instructions() > at_box) seen = "the slow run went on";
        else if (marker_line(h) == 6) seen = "stopped after the write";
        return !seen.empty();
    }, letter_key('x'), "the slow run's end");
    h.then([&] { EXPECT_EQ(seen, "stopped after the write") << h.screen_dump(); });
    h.run(AssembledScript::args());
}

} // namespace
} // namespace zintu::test
