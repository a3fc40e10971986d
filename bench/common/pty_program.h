#pragma once
// The real program in an 80 x 25 xterm-256color pseudo-terminal, for the benchmarks that
// count what the terminal backend writes. It runs in a fresh folder of its own, holding
// the files given; the child is killed and the folder removed when the object goes.
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace zintu::bench {

using Clock = std::chrono::steady_clock;

double ms_between(Clock::time_point a, Clock::time_point b);

struct PtyProgramOptions {
    std::vector<std::string> args = {};                           // after the program name
    std::vector<std::pair<std::string, std::string>> files = {};  // name and contents
    int quiet_ms = 30;         // no output for this long: the program is done drawing
    int first_wait_ms = 1000;  // how long read_until_quiet waits for the first byte
};

class PtyProgram {
public:
    explicit PtyProgram(PtyProgramOptions options);
    ~PtyProgram();
    PtyProgram(const PtyProgram&) = delete;
    PtyProgram& operator=(const PtyProgram&) = delete;

    bool running() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // Reads until nothing has come for quiet_ms; returns the bytes read and when the
    // last of them came.
    size_t read_until_quiet(Clock::time_point& last_byte, int first_wait_ms);
    size_t read_until_quiet(Clock::time_point& last_byte) { return read_until_quiet(last_byte, options_.first_wait_ms); }
    size_t read_until_quiet();

    void send(const std::string& bytes);
    // Reads on until the child ends, for ten seconds at the most; status as waitpid gives it.
    bool wait_exit(int& status);

private:
    PtyProgramOptions options_;
    std::string dir_;
    int master_ = -1;
    pid_t pid_ = -1;
};

} // namespace zintu::bench
