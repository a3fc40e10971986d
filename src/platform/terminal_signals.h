#pragma once
// The terminal console's signal side: what a handler needs to give the terminal back
// (its modes from before and the bytes that leave full-screen mode, prepared while the
// terminal is taken), the handlers of every signal that would end the program with the
// terminal left raw, and SIGWINCH with the pipe that wakes a wait for input.
#include <termios.h>

#include <csignal>
#include <cstddef>

namespace zintu {

struct EmergencyRestore {
    volatile sig_atomic_t armed = 0;
    volatile sig_atomic_t screen_taken = 1;  // 0 while the normal screen is shown: modes only
    int fd = -1;
    termios saved{};
    char reset[512] = {};
    size_t reset_length = 0;
};
extern EmergencyRestore emergency;

extern volatile sig_atomic_t window_resized;  // set by SIGWINCH
extern int wake_pipe[2];                      // written by SIGWINCH, polled beside the terminal

// Every byte, through EINTR; safe in a signal handler.
void write_all(int fd, const char* data, size_t length);
void install_signal_handlers();
void remove_signal_handlers();
void open_wake_pipe();
void drain_wake_pipe();

} // namespace zintu
