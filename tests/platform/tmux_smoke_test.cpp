// The program in tmux, as a user would run it there: the main screen, File, eXit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "support/temp_folder.h"

namespace zintu::test {
namespace {

// Runs the command through the shell and returns everything it writes to standard output. The exit
// status is dropped, so a pipe that cannot be opened and a command that prints nothing both give
// an empty string.
std::string run(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr) return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    pclose(p);
    return out;
}

bool have_tmux() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

class TmuxSession {
public:
    // The process ID in the socket name gives each test process a tmux server of its own, apart
    // from the user's.
    TmuxSession() : socket_("zintu-test-" + std::to_string(getpid())) {}
    // Ends the server and what runs in it, also when a failed ASSERT leaves the test early.
    ~TmuxSession() { tmux("kill-server"); }

    std::string tmux(const std::string& args) const {
        // An empty configuration keeps the user's tmux settings out, and 2>&1 puts tmux's own
        // errors into the text that failing assertions print.
        return run("LC_ALL=C.UTF-8 tmux -L " + socket_ + " -f /dev/null " + args + " 2>&1");
    }

    std::string capture() const { return tmux("capture-pane -p -t zintu"); }

    // Polls the pane until it shows text; false after the deadline.
    bool wait_for(const std::string& text, int deadline_ms = 10000) const {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadline_ms);
        while (std::chrono::steady_clock::now() < deadline) {
            if (capture().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

private:
    std::string socket_;
};

TEST(TmuxSmoke, ShowsTheBarOpensFileAndExitsWithStatusZero) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    test::TempFolder temp(test::TempFolder::stay_outside);
    const std::string& dir = temp.path();
    TmuxSession t;
    // The sleep keeps the pane alive after the program ends; without it the session would close
    // before its last screen could be captured.
    std::string program = "cd " + dir + " && LC_ALL=C.UTF-8 " + ZINTU_BINARY +
                          "; echo EXIT=$?; sleep 30";
    t.tmux("new-session -d -s zintu -x 80 -y 25 \"sh -c '" + program + "'\"");

    ASSERT_TRUE(t.wait_for("File                     Bkpts")) << t.capture();
    std::string screen = t.capture();
    EXPECT_NE(screen.find("\u2554\u2550\u2550"), std::string::npos) << screen;
    EXPECT_NE(screen.find("\u2591\u2591\u2591"), std::string::npos) << screen;

    t.tmux("send-keys -t zintu f");
    // The x is sent only after the menu is on the screen, so it is the menu that receives it.
    ASSERT_TRUE(t.wait_for("Open file")) << t.capture();
    t.tmux("send-keys -t zintu x");
    ASSERT_TRUE(t.wait_for("EXIT=0")) << t.capture();
    EXPECT_EQ(t.capture().find("Bkpts"), std::string::npos) << "the program's screen stayed";
}

} // namespace
} // namespace zintu::test
