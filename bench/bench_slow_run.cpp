// What one step of the slow run costs on a real terminal: the program runs in a
// pseudo-terminal on a listing of straight register moves with SPEED 0 (no pause), W
// steps through all of them, and the bytes the terminal backend writes meanwhile are
// counted, beside the bytes of a full repaint of the same screen. The figures are per
// step over all the moves (xterm-256color, 80 x 25), the final message box included.
#include <signal.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "common/pty_program.h"

namespace {

using namespace zintu::bench;

constexpr int quiet_ms = 200;        // no output for this long: the program waits for a key
constexpr int first_byte_ms = 5000;  // the load and the whole run may take their time
constexpr int moves = 400;           // the steps measured

std::string hex8(unsigned v) {
    char t[16];
    std::snprintf(t, sizeof t, "%08X", v);
    return t;
}

// A listing line in the compiler's columns.
std::string listing_line(int n, const std::string& address, const std::string& w1, const std::string& w2,
                         const std::string& text) {
    char number[8];
    std::snprintf(number, sizeof number, "%4d", n);
    std::string line = std::string(number) + " " + address;
    line.resize(15, ' ');
    line += w1;
    line.resize(24, ' ');
    line += w2;
    line.resize(33, ' ');
    return line + text + "\n";
}

// Straight moves after a start label; the INT at the end stops the slow run.
std::string moves_listing() {
    std::string s = listing_line(1, "", "", "", "; straight moves");
    s += listing_line(2, "00000000", "", "", "start:");
    unsigned a = 0;
    for (int k = 0; k < moves; ++k, a += 8) {
        char w1[16];
        std::snprintf(w1, sizeof w1, "781C%02X00", k & 0xFF);
        s += listing_line(3 + k, hex8(a), w1, "00000000", "MOVE " + std::to_string(k & 0xFF) + " TO TEMP0");
    }
    return s + listing_line(3 + moves, hex8(a), "98080000", "00000001", "INT 0x00000001");
}

// The shipped reset file with the slow run's pause taken out.
std::string reset_file_at_speed_zero() {
    std::ifstream in(std::string(ZINTU_DATA_DIR) + "/zt00.rst");
    std::stringstream s;
    s << in.rdbuf();
    return s.str() + "SPEED = 0;\n";
}

} // namespace

int main() {
    PtyProgram p({.args = {"-T.LIS"},
                  .files = {{"T.LIS", moves_listing()}, {"zt00.rst", reset_file_at_speed_zero()}},
                  .quiet_ms = quiet_ms,
                  .first_wait_ms = first_byte_ms});
    if (!p.running()) {
        std::fprintf(stderr, "cannot start %s in a pseudo-terminal\n", ZINTU_BINARY);
        return 1;
    }
    p.read_until_quiet();  // the load window
    p.send("\r");
    p.read_until_quiet();  // the code window
    p.send("\x1b[B\x1b[B");
    p.read_until_quiet();
    p.send("d");  // DSP on the first move
    p.read_until_quiet();

    kill(p.pid(), SIGWINCH);  // the same size again: everything is drawn afresh
    size_t repaint = p.read_until_quiet();

    Clock::time_point sent = Clock::now(), last = sent;
    p.send("w");
    size_t run_bytes = p.read_until_quiet(last);
    double ms = ms_between(sent, last);
    std::printf("slow run step: %.0f bytes/step, %.2f ms/step; full repaint %zu bytes\n",
                double(run_bytes) / moves, ms / moves, repaint);
    if (run_bytes == 0 || repaint == 0) {
        std::fprintf(stderr, "the program did not draw as expected\n");
        return 1;
    }
    return 0;
}
