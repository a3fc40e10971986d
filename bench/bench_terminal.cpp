// What the terminal backend sends per key: the program runs in a pseudo-terminal, bar
// and menu keys are replayed one at a time, and everything it writes after each key is
// counted until its output goes quiet.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int quiet_ms = 30;         // no output for this long: the key is done
constexpr int first_byte_ms = 1000;  // a key that changes nothing gives up after this

double ms_between(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

class Program {
public:
    Program() {
        char pattern[] = "/tmp/zintu-bench-XXXXXX";
        if (mkdtemp(pattern) == nullptr) return;
        dir_ = pattern;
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
        std::string binary = ZINTU_BINARY;
        char* argv[] = {binary.data(), nullptr};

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

    // Reads until nothing has come for quiet_ms; returns the bytes read and when the
    // last of them came.
    size_t read_until_quiet(Clock::time_point& last_byte, int first_wait_ms = first_byte_ms) {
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

    void send(const std::string& bytes) { [[maybe_unused]] ssize_t n = write(master_, bytes.data(), bytes.size()); }

    bool wait_exit(int& status) {
        auto deadline = Clock::now() + std::chrono::seconds(10);
        while (Clock::now() < deadline) {
            Clock::time_point ignored;
            read_until_quiet(ignored, 10);
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return true;
            }
        }
        return false;
    }

private:
    std::string dir_;
    int master_ = -1;
    pid_t pid_ = -1;
};

struct Figure {
    size_t keys = 0;
    size_t bytes = 0;
    double ms = 0;

    void add(Program& p, const std::string& key) {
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
    Program p;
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
