// What one step of the slow run costs on a real terminal: the program runs in a
// pseudo-terminal on a listing of straight register moves with SPEED 0 (no pause), W
// steps through all of them, and the bytes the terminal backend writes meanwhile are
// counted, beside the bytes of a full repaint of the same screen. The figures are per
// step over all the moves (xterm-256color, 80 x 25), the final message box included.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int quiet_ms = 200;  // no output for this long: the program waits for a key
constexpr int moves = 400;     // the steps measured

double ms_between(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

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

class Program {
public:
    Program() {
        char pattern[] = "/tmp/zintu-bench-XXXXXX";
        if (mkdtemp(pattern) == nullptr) return;
        dir_ = pattern;
        std::ofstream(dir_ + "/T.LIS") << moves_listing();
        std::ofstream(dir_ + "/zt00.rst") << reset_file_at_speed_zero();
        std::vector<std::string> env_strings;
        for (char** e = environ; *e != nullptr; ++e) {
            std::string v(*e);
            if (v.rfind("TERM=", 0) == 0 || v.rfind("LC_", 0) == 0 || v.rfind("LANG=", 0) == 0) continue;
            env_strings.push_back(v);
        }
        env_strings.push_back("TERM=xterm-256color");
        env_strings.push_back("LC_ALL=C.UTF-8");
        std::vector<char*> envp;
        for (std::string& s : env_strings) envp.push_back(s.data());
        envp.push_back(nullptr);
        std::string binary = ZINTU_BINARY, listing = "-T.LIS";
        char* argv[] = {binary.data(), listing.data(), nullptr};

        winsize ws{};
        ws.ws_row = 25;
        ws.ws_col = 80;
        pid_ = forkpty(&master_, nullptr, nullptr, &ws);
        if (pid_ == 0) {
            if (chdir(dir_.c_str()) != 0) _exit(126);
            execve(argv[0], argv, envp.data());
            _exit(127);
        }
        if (pid_ > 0) fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    }

    ~Program() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) close(master_);
        std::error_code ignored;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
    }

    bool running() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // Reads until nothing has come for quiet_ms; returns the bytes read and when the
    // last of them came.
    size_t read_until_quiet(Clock::time_point& last_byte, int first_wait_ms = 5000) {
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
            wait = quiet_ms;
        }
    }
    size_t read_until_quiet() {
        Clock::time_point ignored;
        return read_until_quiet(ignored);
    }

    void send(const std::string& bytes) { [[maybe_unused]] ssize_t n = write(master_, bytes.data(), bytes.size()); }

private:
    std::string dir_;
    int master_ = -1;
    pid_t pid_ = -1;
};

} // namespace

int main() {
    Program p;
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
