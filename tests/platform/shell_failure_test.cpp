// File, Shell with a command interpreter that fails: the line saying so waits for a key
// that is always a key, the terminal comes back on every signal meanwhile, and what the
// user read stays readable after the program ends.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <string>

#include "platform/pty_session.h"

namespace zintu::test {
namespace {

constexpr const char* press_a_key = "Press a key to return to Zintu.";

bool main_screen_shown(const PtySession& s) { return s.text(1, 4, 4) == "File" && s.text(13, 15, 8) == "Use curs"; }

// The program at the key wait after a shell that could not be started.
void reach_the_key_wait(PtySession& s) {
    ASSERT_TRUE(s.wait_for([&] { return main_screen_shown(s); })) << s.screen_dump();
    s.send("fs");  // File, Shell
    ASSERT_TRUE(s.wait_for([&] { return s.screen_contains(press_a_key); })) << s.screen_dump();
    s.pump(100);
}

int row_of(const PtySession& s, const std::string& text) {
    for (int r = 0; r < 25; ++r)
        if (s.text(r).find(text) != std::string::npos) return r;
    return -1;
}

struct ControlKey {
    const char* name;
    const char* bytes;
};

class KeyAfterAFailedShell : public testing::TestWithParam<ControlKey> {};

TEST_P(KeyAfterAFailedShell, IsAKeyThatReturnsToTheProgram) {
    PtySession s(PtyOptions{.extra_env = {"SHELL=/nonexistent"}});
    reach_the_key_wait(s);
    s.send(GetParam().bytes);
    ASSERT_TRUE(s.wait_for([&] { return main_screen_shown(s) && s.alt_screen(); })) << s.screen_dump();
    int status = 0;
    EXPECT_FALSE(s.wait_exit(status, 200)) << "the key ended the program: " << status;
    s.send("x");  // eXit from the File pull-down, still open
    ASSERT_TRUE(s.wait_exit(status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyAfterAFailedShell,
                         testing::Values(ControlKey{"ctrl_c", "\x03"}, ControlKey{"ctrl_backslash", "\x1c"},
                                         ControlKey{"ctrl_z", "\x1a"}, ControlKey{"ctrl_s", "\x13"}),
                         [](const auto& info) { return std::string(info.param.name); });

class SignalAtTheKeyWait : public testing::TestWithParam<int> {};

TEST_P(SignalAtTheKeyWait, GivesTheTerminalBack) {
    PtySession s(PtyOptions{.extra_env = {"SHELL=/nonexistent"}});
    reach_the_key_wait(s);
    ASSERT_FALSE(s.line_mode_cooked()) << "the wait reads single keys";
    kill(s.pid(), GetParam());
    int status = 0;
    ASSERT_TRUE(s.wait_exit(status));
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == GetParam()) << status;
    EXPECT_TRUE(s.line_mode_cooked()) << "echo and line editing left off";
    EXPECT_FALSE(s.alt_screen());
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalAtTheKeyWait, testing::Values(SIGTERM, SIGHUP, SIGINT, SIGQUIT),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

TEST(AfterAFailedShell, TheProgramEndsWithTheCursorBelowTheLastLineWritten) {
    PtySession s(PtyOptions{.extra_env = {"SHELL=/nonexistent"}});
    reach_the_key_wait(s);
    s.send(" ");
    ASSERT_TRUE(s.wait_for([&] { return main_screen_shown(s) && s.alt_screen(); })) << s.screen_dump();
    s.send("x");
    int status = 0;
    ASSERT_TRUE(s.wait_exit(status));
    s.pump(100);
    ASSERT_FALSE(s.alt_screen());
    int last = row_of(s, press_a_key);
    ASSERT_GE(last, 0) << "the line was written over:\n" << s.screen_dump();
    EXPECT_NE(row_of(s, "ended with status 127."), -1) << s.screen_dump();
    VTermPos cursor = s.cursor();
    EXPECT_EQ(cursor.row, last + 1) << s.screen_dump();
    EXPECT_EQ(cursor.col, 0);
}

} // namespace
} // namespace zintu::test
