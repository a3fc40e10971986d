// What the terminal backend sends per key: the program runs in a pseudo-terminal, bar
// and menu keys are replayed one at a time, and everything it writes after each key is
// counted until its output goes quiet.
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "common/pty_program.h"

namespace {

using namespace zintu::bench;

constexpr int quiet_ms = 30;         // no output for this long: the key is done
constexpr int first_byte_ms = 1000;  // a key that changes nothing gives up after this

struct Figure {
    size_t keys = 0;
    size_t bytes = 0;
    double ms = 0;

    void add(PtyProgram& p, const std::string& key) {
        Clock::time_point sent = Clock::now(), last = sent;
        p.send(key);
        bytes += p.read_until_quiet(last);
        ms += ms_between(sent, last);
        ++keys;
    }

    void print(const char* what) const {
        if (keys == 0) return;
        std::printf("%-28s %6.0f bytes/key, %6.2f ms/key  (%zu keys)\n", what, double(bytes) / double(keys),
                    ms / double(keys), keys);
    }
};

const std::string right = "\x1b[C", left = "\x1b[D", down = "\x1b[B", up = "\x1b[A", esc = "\x1b";

} // namespace

int main() {
    PtyProgram p({.quiet_ms = quiet_ms, .first_wait_ms = first_byte_ms});
    if (!p.running()) {
        std::fprintf(stderr, "cannot start %s in a pseudo-terminal\n", ZINTU_BINARY);
        return 1;
    }
    Clock::time_point start = Clock::now(), shown = start;
    size_t first = p.read_until_quiet(shown, 10000);
    std::printf("terminal backend, xterm-256color, 80 x 25\n");
    std::printf("%-28s %6zu bytes,     %6.2f ms\n", "first screen:", first, ms_between(start, shown));

    Figure bar, pulldown, open_menu, close_menu;
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 60; ++i) bar.add(p, right);
        for (int i = 0; i < 60; ++i) bar.add(p, left);
    }
    for (int round = 0; round < 10; ++round) {
        open_menu.add(p, "f");
        for (int i = 0; i < 10; ++i) pulldown.add(p, down);
        for (int i = 0; i < 10; ++i) pulldown.add(p, up);
        close_menu.add(p, esc);
    }
    bar.print("bar highlight move:");
    pulldown.print("pull-down highlight move:");
    open_menu.print("open File pull-down:");
    close_menu.print("close pull-down (Esc):");

    p.send("fx");
    int status = 0;
    if (!p.wait_exit(status) || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "the program did not end with status 0\n");
        return 1;
    }
    return 0;
}
