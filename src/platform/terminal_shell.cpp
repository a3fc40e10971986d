#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/cp437.h"
#include "platform/terminal_console_impl.h"
#include "platform/terminal_signals.h"

namespace zintu::terminal_detail {

namespace {

// What the user is told when the command interpreter did not end well; empty when it did.
std::string shell_failure(const std::string& program, int status) {
    if (status == -1) return "The command interpreter " + program + " could not be started.";
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
    if (WIFSIGNALED(status))
        return "The command interpreter " + program + " was ended by signal " + std::to_string(WTERMSIG(status)) + ".";
    return "The command interpreter " + program + " ended with status " + std::to_string(WEXITSTATUS(status)) + ".";
}

} // namespace

// The rows of the screen that hold text, as plain text: what the program wrote for the
// user to read before the command interpreter takes over.
std::string TerminalConsole::shell_banner() const {
    std::string out;
    bool started = false;
    for (int row = 0; row < screen_rows; ++row) {
        std::string line;
        for (int col = 0; col < screen_cols; ++col) {
            uint8_t ch = shadow_[size_t((row * screen_cols + col) * 2)];
            if (utf8_) append_utf8(line, cp437_to_unicode(ch));
            else line += cp437_fallback(ch).ascii;
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        if (line.empty()) continue;
        started = true;
        out += line + "\n";
    }
    if (started) out += "\n";
    return out;
}

// Waits for a key on the terminal as the shell left it, so that what was written last
// stays readable; the rest of the key's bytes are taken with it. Ctrl+C, Ctrl+\, Ctrl+Z
// and Ctrl+S are keys here as everywhere else, and a signal that ends the program
// meanwhile gives the terminal its modes back. The cursor then goes below the line, so
// that it is where the terminal's own output goes on after the program ends.
void TerminalConsole::wait_for_any_key() {
    termios cooked{};
    if (tcgetattr(in_fd_, &cooked) != 0) return;
    termios single = cooked;
    single.c_lflag &= tcflag_t(~(ICANON | ECHO | ISIG | IEXTEN));
    single.c_iflag &= tcflag_t(~IXON);
    single.c_cc[VMIN] = 1;
    single.c_cc[VTIME] = 0;
    emergency.screen_taken = 0;
    emergency.armed = 1;
    tcsetattr(in_fd_, TCSANOW, &single);
    char buffer[64];
    ssize_t n;
    do n = ::read(in_fd_, buffer, sizeof buffer);
    while (n < 0 && errno == EINTR);
    for (pollfd p{in_fd_, POLLIN, 0}; n > 0 && poll(&p, 1, 50) > 0 && (p.revents & POLLIN) != 0;)
        n = ::read(in_fd_, buffer, sizeof buffer);
    tcsetattr(in_fd_, TCSANOW, &cooked);
    emergency.armed = 0;
    emergency.screen_taken = 1;
    write_terminal("\r\n");
}

int TerminalConsole::run_shell(const char*) {
    const char* shell = std::getenv("SHELL");
    std::string program = shell != nullptr && *shell != '\0' ? shell : "/bin/sh";
    if (!open_) return std::system(program.c_str());

    def_prog_mode();
    if (cursor_style_ > 0 && !cursor_style_reset_.empty()) write_terminal(cursor_style_reset_);
    write_terminal(key_modes_.leave);
    endwin();
    emergency.armed = 0;
    std::string banner = shell_banner();
    write_terminal(banner);

    int status = std::system(program.c_str());
    std::string failure = shell_failure(program, status);
    if (!failure.empty()) {
        write_terminal("\n" + failure + "\nPress a key to return to Zintu.");
        wait_for_any_key();
    }

    reset_prog_mode();
    write_terminal(key_modes_.enter);
    emergency.armed = 1;
    decoder_.clear();
    window_resized = 1;  // the size may have changed meanwhile; this also repaints all
    cursor_visible_ = cursor_style_ = -1;
    std::vector<uint8_t> cells = shadow_;
    show(cells.data(), shown_cursor_);
    return status;
}


} // namespace zintu::terminal_detail
