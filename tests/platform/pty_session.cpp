/*
 * Runs a program on a pseudo-terminal and mirrors what it writes in a libvterm screen that tests
 * can inspect. The constructor sets up the emulator, then the folder, arguments and environment,
 * and forks last. There is no reader thread: the child's output moves only inside pump, which
 * passes it through feed to the raw log and the emulator, so the screen getters show the state as
 * of the last pump. The wait functions and a blocked send pump too. Emulator callbacks come back
 * through the user pointer and update the same object.
 */
#include "platform/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/cp437.h"

namespace zintu::test {

namespace {

// Uses the steady clock, so a change of the system time can't stretch or cut short a deadline.
int64_t now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The environment of the child: ours without the locale and terminal settings, then
// the session's.
std::vector<std::string> child_environment(const PtyOptions& o) {
    // The compared prefix includes the equals sign: an extra "SHELL=/nonexistent" drops our
    // "SHELL=/bin/sh" but would keep "SHELLOPTS=...".
    auto overridden = [&](std::string_view v) {
        for (const std::string& e : o.extra_env)
            if (v.starts_with(e.substr(0, e.find('=') + 1))) return true;
        return false;
    };
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string_view v(*e);
        if (v.starts_with("TERM=") || v.starts_with("LC_") || v.starts_with("LANG=") || v.starts_with("LINES=") ||
            v.starts_with("COLUMNS=") || v.starts_with("TMUX") || v.starts_with("ESCDELAY=") || overridden(v))
            continue;
        env.emplace_back(v);
    }
    env.push_back("TERM=" + o.term);
    env.push_back("LC_ALL=" + o.locale);
    for (const std::string& e : o.extra_env) env.push_back(e);
    return env;
}

} // namespace

PtySession::PtySession(PtyOptions options) : options_(std::move(options)) {
    vt_ = vterm_new(options_.rows, options_.cols);
    vterm_set_utf8(vt_, 1);
    vterm_output_set_callback(vt_, on_output, this);
    screen_ = vterm_obtain_screen(vt_);
    // Static because libvterm keeps the pointer to this table rather than a copy; one table serves
    // all sessions, as the object itself travels in the user pointer.
    static const VTermScreenCallbacks callbacks = [] {
        VTermScreenCallbacks c{};
        c.settermprop = PtySession::on_termprop;
        return c;
    }();
    vterm_screen_set_callbacks(screen_, &callbacks, this);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);


    for (const std::string& f : options_.files) {
        // A failed copy doesn't throw; the program then simply starts without that file.
        std::error_code ignored;
        std::filesystem::copy_file(f, dir_ / std::filesystem::path(f).filename().string(), ignored);
    }
    std::vector<std::string> args{options_.program};
    args.insert(args.end(), options_.args.begin(), options_.args.end());
    std::vector<std::string> env = child_environment(options_);
    // These arrays point into the strings of args and env, so neither vector may change between
    // here and execve. Building them before the fork leaves the child only chdir and execve to do.
    std::vector<char*> argv, envp;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    winsize ws{};
    ws.ws_row = uint16_t(options_.rows);
    ws.ws_col = uint16_t(options_.cols);
    // The size goes in with the fork, so the child finds the right dimensions at its first query.
    pid_ = forkpty(&master_, nullptr, nullptr, &ws);
    if (pid_ == 0) {
        // _exit skips the exit handlers and stdio buffers copied from the test process, which
        // would otherwise run or be flushed twice. Status 126 means the folder could not be
        // entered, 127 that the program could not be executed.
        if (chdir(dir_.path().c_str()) != 0) _exit(126);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    if (pid_ < 0) return;
    // Non-blocking mode lets send notice a full terminal as EAGAIN and pump in between, instead of
    // hanging in write.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtySession::~PtySession() {
    // A child already reaped by wait_exit is skipped, since its pid may belong to another process
    // by now. Otherwise it is killed and reaped here, before dir_, the folder it runs in, is
    // destroyed with the members.
    if (pid_ > 0 && !exited_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
    if (vt_ != nullptr) vterm_free(vt_);
}

int PtySession::on_termprop(VTermProp prop, VTermValue* value, void* user) {
    auto* self = static_cast<PtySession*>(user);
    switch (prop) {
    case VTERM_PROP_ALTSCREEN: self->alt_screen_ = value->boolean; break;
    case VTERM_PROP_CURSORVISIBLE: self->cursor_visible_ = value->boolean; break;
    case VTERM_PROP_CURSORSHAPE:
        self->cursor_shape_ = value->number;
        self->cursor_shapes_set_.push_back(value->number);
        break;
    default: break;
    }
    return 1;
}

// Carries the emulator's own replies, such as answers to terminal queries, back to the child as if
// typed. It is reached from within feed, while the child's output is being parsed.
void PtySession::on_output(const char* bytes, size_t len, void* user) {
    auto* self = static_cast<PtySession*>(user);
    if (self->master_ >= 0 && !self->exited_) [[maybe_unused]] ssize_t n = write(self->master_, bytes, len);
}

void PtySession::feed(const char* bytes, size_t len) {
    output_.append(bytes, len);
    vterm_input_write(vt_, bytes, len);
}

void PtySession::send(std::string_view bytes) {
    if (master_ < 0) return;
    size_t done = 0;
    int64_t deadline = now_ms() + 2000;
    while (done < bytes.size() && now_ms() < deadline) {
        ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
        if (n > 0) done += size_t(n);
        else if (n < 0 && errno != EAGAIN && errno != EINTR) return;
        else pump(1);
    }
}

void PtySession::pump(int ms) {
    if (master_ < 0) return;
    int64_t deadline = now_ms() + ms;
    for (;;) {
        int64_t left = deadline - now_ms();
        pollfd p{master_, POLLIN, 0};
        // Once the time is up the timeout stays at 0, so output already waiting is still read;
        // pump(0) therefore drains without waiting.
        int ready = poll(&p, 1, int(left > 0 ? left : 0));
        if (ready <= 0) return;
        char buffer[4096];
        ssize_t n = read(master_, buffer, sizeof buffer);
        if (n > 0) {
            feed(buffer, size_t(n));
            continue;  // read all there is before the deadline counts
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        return;  // EIO: every slave side is closed
    }
}

bool PtySession::wait_for(const std::function<bool()>& ready, int deadline_ms) {
    int64_t deadline = now_ms() + deadline_ms;
    for (;;) {
        // Checked before the deadline, so a condition met by the last pump still counts, and one
        // that already holds returns without reading.
        if (ready()) return true;
        if (now_ms() >= deadline) return false;
        pump(10);
    }
}

bool PtySession::wait_for_text(int row, int col, const std::string& text, int deadline_ms) {
    return wait_for([&] { return this->text(row, col, int(text.size())) == text; }, deadline_ms);
}

bool PtySession::wait_exit(int& status, int deadline_ms) {
    if (pid_ <= 0) return false;
    int64_t deadline = now_ms() + deadline_ms;
    while (now_ms() < deadline) {
        pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            // Must come before exited_ is set, as on_output sends nothing once it is.
            pump(50);  // what it wrote last
            exited_ = true;
            return true;
        }
        // Keeps draining, because a child blocked on a full terminal would never get to exit.
        pump(10);
    }
    return false;
}

void PtySession::resize(int rows, int cols) {
    winsize ws{};
    ws.ws_row = uint16_t(rows);
    ws.ws_col = uint16_t(cols);
    ioctl(master_, TIOCSWINSZ, &ws);
    vterm_set_size(vt_, rows, cols);
    // text, screen_dump and screen_contains take their bounds from options_, so it has to follow
    // the emulator's size.
    options_.rows = rows;
    options_.cols = cols;
    if (pid_ > 0) kill(pid_, SIGWINCH);
}

VTermScreenCell PtySession::cell(int row, int col) const {
    VTermScreenCell c{};
    vterm_screen_get_cell(screen_, VTermPos{row, col}, &c);
    return c;
}

char32_t PtySession::char_at(int row, int col) const {
    VTermScreenCell c = cell(row, col);
    // A cell never written holds 0; reading it as a space lets tests compare rows with ordinary
    // strings.
    return c.chars[0] == 0 ? U' ' : char32_t(c.chars[0]);
}

std::string PtySession::text(int row, int col, int len) const {
    std::string s;
    // A negative len means up to the right edge, and longer requests are cut there: with 80
    // columns, col 70 and len 20 give columns 70 to 79.
    int end = len < 0 ? options_.cols : std::min(options_.cols, col + len);
    for (int c = col; c < end; ++c) append_utf8(s, char32_t(char_at(row, c)));
    return s;
}

std::string PtySession::screen_dump() const {
    std::string s;
    for (int r = 0; r < options_.rows; ++r) s += text(r) + "\n";
    return s;
}

VTermPos PtySession::cursor() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos;
}

// Searches row by row, so text that wraps onto the next row is not found.
bool PtySession::screen_contains(const std::string& needle) const {
    for (int r = 0; r < options_.rows; ++r)
        if (text(r).find(needle) != std::string::npos) return true;
    return false;
}

bool PtySession::line_mode_cooked() const {
    // On Linux the master side reports the settings of the slave, so this works without a
    // descriptor of the child's.
    termios t{};
    if (tcgetattr(master_, &t) != 0) return false;
    return (t.c_lflag & ICANON) && (t.c_lflag & ECHO) && (t.c_lflag & ISIG);
}

} // namespace zintu::test
