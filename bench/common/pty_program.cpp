/*
 * Starts the real program on the far side of a new pseudo-terminal and holds the master side,
 * through which keys go in and drawn output comes back. The constructor makes a temporary folder,
 * writes the given files into it and forks; the reading calls then poll the master and take a
 * stretch of silence as the end of the drawing. A positive pid_ stands for a child not yet reaped:
 * wait_exit sets it to -1 once it has the status, so the destructor neither kills nor waits for
 * that process again.
 */
#include "common/pty_program.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace zintu::bench {

namespace {

// Our environment with the terminal and the locale the figures are for.
std::vector<std::string> child_environment() {
    std::vector<std::string> env_strings;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string v(*e);
        // Inherited settings are dropped rather than just followed by the new ones: with two TERM
        // entries in the list, which one counts would be up to whoever reads it.
        if (v.rfind("TERM=", 0) == 0 || v.rfind("LC_", 0) == 0 || v.rfind("LANG=", 0) == 0) continue;
        env_strings.push_back(v);
    }
    env_strings.push_back("TERM=xterm-256color");
    env_strings.push_back("LC_ALL=C.UTF-8");
    return env_strings;
}

// The pointers lead into the strings themselves, so the vector passed in must stay alive and
// unchanged while they are used. The null at the end is how execve finds the end of the list.
std::vector<char*> pointers_to(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

double ms_between(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

PtyProgram::PtyProgram(PtyProgramOptions options) : options_(std::move(options)) {
    char pattern[] = "/tmp/zintu-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return;
    dir_ = pattern;
    for (const auto& [name, contents] : options_.files) std::ofstream(dir_ + "/" + name) << contents;
    std::vector<std::string> env_strings = child_environment();
    std::vector<char*> envp = pointers_to(env_strings);
    std::vector<std::string> arg_strings{ZINTU_BINARY};
    arg_strings.insert(arg_strings.end(), options_.args.begin(), options_.args.end());
    std::vector<char*> argv = pointers_to(arg_strings);

    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    pid_ = forkpty(&master_, nullptr, nullptr, &ws);
    if (pid_ == 0) {
        if (chdir(dir_.c_str()) != 0) _exit(126);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    if (pid_ > 0) fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtyProgram::~PtyProgram() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
    std::error_code ignored;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
}

// The long wait holds only until the first byte. With the defaults that is 1000 ms, then 30 ms of
// silence end the reading; last_byte leaves that silence out, and keeps the caller's value when
// nothing comes.
size_t PtyProgram::read_until_quiet(Clock::time_point& last_byte, int first_wait_ms) {
    size_t total = 0;
    int wait = first_wait_ms;
    for (;;) {
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, wait) <= 0) return total;
        char buffer[65536];
        ssize_t n = read(master_, buffer, sizeof buffer);
        if (n <= 0) return total;
        total += size_t(n);
        last_byte = Clock::now();
        wait = options_.quiet_ms;
    }
}

size_t PtyProgram::read_until_quiet() {
    Clock::time_point ignored;
    return read_until_quiet(ignored);
}

void PtyProgram::send(const std::string& bytes) {
    [[maybe_unused]] ssize_t n = write(master_, bytes.data(), bytes.size());
}

bool PtyProgram::wait_exit(int& status) {
    auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline) {
        Clock::time_point ignored;
        // Reading while waiting matters: a child blocked on a full terminal buffer would never
        // reach its exit.
        read_until_quiet(ignored, 10);
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return true;
        }
    }
    return false;
}

} // namespace zintu::bench
