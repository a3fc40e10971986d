#include "platform/terminal_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace zintu {

EmergencyRestore emergency;

volatile sig_atomic_t window_resized = 0;
int wake_pipe[2] = {-1, -1};

void write_all(int fd, const char* data, size_t length) {
    while (length > 0) {
        ssize_t n = ::write(fd, data, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        data += n;
        length -= size_t(n);
    }
}

namespace {

void restore_from_signal() {
    if (!emergency.armed) return;
    emergency.armed = 0;
    if (emergency.screen_taken) write_all(emergency.fd, emergency.reset, emergency.reset_length);
    tcsetattr(emergency.fd, TCSANOW, &emergency.saved);
}

// Every signal whose default action ends the program: without a handler each of them
// would leave the terminal raw, on the alternate screen, with the cursor hidden.
constexpr int ending_signals[] = {SIGINT,  SIGTERM, SIGHUP,    SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE,
                                  SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGIO,   SIGPWR,  SIGSYS,  SIGTRAP,
#ifdef SIGSTKFLT
                                  SIGSTKFLT,
#endif
};
constexpr int crash_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

struct SavedAction {
    bool saved = false;
    struct sigaction action {};
};
std::array<SavedAction, NSIG> saved_actions;  // by signal number

// Gives the terminal back, puts back what handled the signal before (the default
// action, as a rule) and lets the signal take its course.
extern "C" void on_fatal_signal(int sig) {
    int saved_errno = errno;
    restore_from_signal();
    if (sig > 0 && sig < NSIG && saved_actions[size_t(sig)].saved)
        sigaction(sig, &saved_actions[size_t(sig)].action, nullptr);
    else
        signal(sig, SIG_DFL);
    errno = saved_errno;
    raise(sig);
}

extern "C" void on_window_change(int) {
    int saved_errno = errno;
    window_resized = 1;
    if (wake_pipe[1] >= 0) {
        char byte = 0;
        [[maybe_unused]] ssize_t n = ::write(wake_pipe[1], &byte, 1);
    }
    errno = saved_errno;
}

} // namespace

void install_signal_handlers() {
    // only_over_default: leave a signal alone that something else already handles (a
    // profiler's SIGPROF), as giving the terminal back on its first tick would be wrong.
    auto install = [](int sig, bool only_over_default) {
        struct sigaction previous {};
        if (sig <= 0 || sig >= NSIG || sigaction(sig, nullptr, &previous) != 0) return;
        bool handled_elsewhere = (previous.sa_flags & SA_SIGINFO) != 0 || previous.sa_handler != SIG_DFL;
        if (previous.sa_handler == SIG_IGN && !(previous.sa_flags & SA_SIGINFO)) return;  // ignored stays ignored
        if (only_over_default && handled_elsewhere) return;
        saved_actions[size_t(sig)] = {true, previous};
        struct sigaction action {};
        action.sa_handler = on_fatal_signal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_NODEFER;
        sigaction(sig, &action, nullptr);
    };
    for (int sig : ending_signals) install(sig, true);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) install(sig, true);  // they end the program too
    for (int sig : crash_signals) install(sig, false);  // the terminal first, then whoever handled it

    struct sigaction winch {};
    winch.sa_handler = on_window_change;
    sigemptyset(&winch.sa_mask);
    winch.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &winch, nullptr);
}

void remove_signal_handlers() {
    for (size_t sig = 0; sig < saved_actions.size(); ++sig)
        if (saved_actions[sig].saved) sigaction(int(sig), &saved_actions[sig].action, nullptr);
    saved_actions = {};
    signal(SIGWINCH, SIG_DFL);
}

void open_wake_pipe() {
    if (wake_pipe[0] >= 0) return;
    if (pipe(wake_pipe) != 0) {
        wake_pipe[0] = wake_pipe[1] = -1;
        return;
    }
    for (int fd : wake_pipe) {
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
}

void drain_wake_pipe() {
    char buffer[64];
    while (wake_pipe[0] >= 0 && ::read(wake_pipe[0], buffer, sizeof buffer) > 0) {
    }
}

} // namespace zintu
