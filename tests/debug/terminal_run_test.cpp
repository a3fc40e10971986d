// The debugger through a real terminal: make run's program on the example listing, D on
// an instruction line, S, and the >> marker moving on to the next instruction.
#include <gtest/gtest.h>

#include <string>

#include "platform/pty_session.h"

namespace zintu::test {
namespace {

const std::string down = "\x1b[B";

// The screen row that shows a listing line, found by its number at the row's start.
int row_of_line(const PtySession& s, int line) {
    char number[8];
    std::snprintf(number, sizeof number, "%4d", line);
    for (int r = 3; r < 14; ++r)
        if (s.text(r, 1, 4) == number) return r;
    return -1;
}

TEST(RunOnTerminal, StepMovesTheMarkerToTheNextInstruction) {
    PtySession s({.args = {"-DEMO.LIS"},
                  .files = {std::string(ZINTU_DATA_DIR) + "/DEMO.LIS", std::string(ZINTU_DATA_DIR) + "/zt00.rst"}});
    ASSERT_TRUE(s.started());
    ASSERT_TRUE(s.wait_for([&] { return s.screen_contains("code starts at"); })) << s.screen_dump();
    s.send("\r");
    ASSERT_TRUE(s.wait_for([&] { return s.screen_contains("D=DSP_LOAD"); })) << s.screen_dump();
    std::string keys;
    for (int k = 1; k < 25; ++k) keys += down;
    s.send(keys);  // line 25: MOVE 0x00 TO SRTCHA0
    ASSERT_TRUE(s.wait_for([&] { return row_of_line(s, 25) == 13; })) << s.screen_dump();
    s.send("d");
    ASSERT_TRUE(s.wait_for([&] { return s.text(13, 5, 3) == " >>"; })) << s.screen_dump();
    s.send("s");
    ASSERT_TRUE(s.wait_for([&] {
        int r = row_of_line(s, 26);
        return r > 0 && s.text(r, 5, 3) == " >>" && s.text(13, 5, 3) != " >>";
    })) << s.screen_dump();
    EXPECT_TRUE(s.screen_contains("DSTAT  88")) << s.screen_dump();
    s.send("\x1b");  // a lone Esc: leave the code window before the menu keys
    ASSERT_TRUE(s.wait_for([&] { return !s.screen_contains("D=DSP_LOAD"); })) << s.screen_dump();
    s.send("fx");
    int status = 0;
    ASSERT_TRUE(s.wait_exit(status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

} // namespace
} // namespace zintu::test
