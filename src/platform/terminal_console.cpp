/*
 * Shows the PC text screen on a curses terminal and reads its keys. open takes the terminal and
 * sets up colours, glyphs and key sequences; show then paints the cells that differ from shadow_,
 * while input bytes bypass curses and go through decoder_. The window_resized flag ties the two
 * sides together: it ends a wait and holds keys back until show has read the new size. close
 * undoes what open did and also runs at process exit.
 */
#include "platform/terminal_console.h"

// Must stand before curses.h, whose function-like macros with short common names would otherwise
// rewrite C++ code that uses the same names.
#define NCURSES_NOMACROS 1
#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <thread>

#include "platform/cp437.h"
#include "platform/esc_delay.h"
#include "platform/extended_keys.h"
#include "platform/key_decoder.h"
#include "platform/keys.h"
#include "platform/terminal_colors.h"
#include "platform/terminal_console_impl.h"
#include "platform/terminal_cursor.h"
#include "platform/terminal_signals.h"
#include "platform/terminal_type.h"

namespace zintu {

namespace {

// ---------------------------------------------------------------------------------

int64_t now_ms() {
    using namespace std::chrono;
    // The steady clock does not jump when the system time is set, so the Esc delay and the waits
    // measured with it stay right.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// tigetstr gives null for a capability the terminal lacks and -1 for a name that is no string
// capability; both become an empty string here. Terminfo must be loaded first, so this is called
// only after newterm.
std::string capability(const char* name) {
    char* s = tigetstr(name);
    if (s == nullptr || s == reinterpret_cast<char*>(-1)) return {};
    return s;
}

struct TerminfoKey {
    const char* name;
    uint16_t key_word;
};
// Terminfo names paired with BIOS key words. The names ending in 5 are the extended ones for keys
// pressed with Ctrl, which have scan codes of their own: Up is 0x4800, Ctrl+Up 0x8D00.
constexpr TerminfoKey terminfo_keys[] = {
    {"kcuu1", key::up},    {"kcud1", key::down},  {"kcub1", key::left},   {"kcuf1", key::right},
    {"khome", key::home},  {"kend", key::end},    {"kpp", key::pgup},     {"knp", key::pgdn},
    {"kich1", key::ins},   {"kdch1", key::del},   {"kcbt", 0x0F00},       {"kent", key::enter},
    {"kf1", 0x3B00},       {"kf2", 0x3C00},       {"kf3", 0x3D00},        {"kf4", 0x3E00},
    {"kf5", 0x3F00},       {"kf6", 0x4000},       {"kf7", 0x4100},        {"kf8", 0x4200},
    {"kf9", 0x4300},       {"kf10", 0x4400},      {"kf11", 0x8500},       {"kf12", 0x8600},
    {"kUP5", 0x8D00},      {"kDN5", 0x9100},      {"kLFT5", 0x7300},      {"kRIT5", 0x7400},
    {"kHOM5", 0x7700},     {"kEND5", 0x7500},     {"kPRV5", 0x8400},      {"kNXT5", 0x7600},
};

// Reads the codeset of the current locale, so setlocale must have run before; until then it is
// that of the "C" locale.
bool locale_is_utf8() {
    const char* codeset = nl_langinfo(CODESET);
    return codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// Breaks text into lines of at most width characters, between words where it can.
void wrap_into(std::vector<std::string>& lines, const std::string& text, size_t width) {
    // At width 8, "needs a terminal" gives "needs a" and "terminal": the third word would make 7 +
    // 1 + 8 = 16 characters, so the line is put out first.
    std::string line;
    size_t start = 0;
    while (start < text.size()) {
        size_t space = text.find(' ', start);
        if (space == std::string::npos) space = text.size();
        std::string word = text.substr(start, space - start);
        start = space + 1;
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            lines.push_back(line);
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        // A word longer than a whole line is cut: at width 3, "terminal" becomes "ter", "min" and
        // "al". The width must be at least 1, or this loop would never shorten the line.
        while (line.size() > width) {
            lines.push_back(line.substr(0, width));
            line.erase(0, width);
        }
    }
    if (!line.empty()) lines.push_back(line);
}

// The message shown while the terminal is too small: one line where it fits, else its
// two halves on lines of their own.
std::vector<std::string> small_terminal_message(int rows, int cols) {
    std::string need = "Zintu needs a terminal of at least " + std::to_string(screen_cols) + " x " +
                       std::to_string(screen_rows) + ";";
    std::string have = "this one is " + std::to_string(cols) + " x " + std::to_string(rows) + ".";
    // Kept at 1 or more for the cutting loop in wrap_into.
    size_t width = size_t(std::max(cols, 1));
    std::vector<std::string> lines;
    if (need.size() + 1 + have.size() <= width) {
        lines.push_back(need + " " + have);
    } else {
        wrap_into(lines, need, width);
        wrap_into(lines, have, width);
    }
    return lines;
}

// Called after the signal handlers are installed but before curses holds the terminal, so the
// handlers are all there is to undo before the message.
[[noreturn]] void refuse_terminal_type() {
    remove_signal_handlers();
    const char* term = std::getenv("TERM");
    std::fprintf(stderr, "zintu: cannot use the terminal type \"%s\"\n", term ? term : "");
    std::exit(1);
}

} // namespace

namespace terminal_detail {

namespace {

// The console that is open now, null when none is; open sets it and close clears it.
TerminalConsole* active_console = nullptr;

void close_at_exit() {
    if (active_console != nullptr) active_console->close();
}

} // namespace

// With either standard stream redirected, both directions use the controlling terminal instead, so
// a pipe or file is neither painted on nor read for keys. A non-null tty_file_ tells close that
// there is a file to close; stdin and stdout are left open.
void TerminalConsole::take_terminal_files() {
    if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
        in_ = stdin;
        out_ = stdout;
    } else {
        tty_file_ = std::fopen("/dev/tty", "r+");
        if (tty_file_ == nullptr) {
            std::fprintf(stderr, "zintu: needs a terminal to run in\n");
            std::exit(1);
        }
        in_ = out_ = tty_file_;
    }
    in_fd_ = fileno(in_);
    out_fd_ = fileno(out_);
}

void TerminalConsole::open() {
    if (open_) return;
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "C");  // numbers are read and printed the C way everywhere
    // Follows setlocale, on which the codeset depends. The answer picks both how typed bytes are
    // decoded and how cells are drawn.
    utf8_ = locale_is_utf8();
    // A fresh decoder, so sequences and waiting bytes from an earlier open are gone.
    decoder_ = KeyDecoder(esc_delay_from_environment(), utf8_);

    take_terminal_files();
    // Saved before newterm and raw change the settings.
    tcgetattr(in_fd_, &emergency.saved);
    emergency.fd = out_fd_;
    open_wake_pipe();
    // Before the terminal is taken, so that the curses library keeps its own hands off.
    install_signal_handlers();

    if (!terminal_can_address_cells(out_fd_)) refuse_terminal_type();
    screen_ = newterm(nullptr, out_, in_);
    if (screen_ == nullptr) refuse_terminal_type();
    set_term(screen_);
    raw();  // Ctrl+C, Ctrl+S, Ctrl+Z and the rest arrive as keys
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, FALSE);  // the bytes are decoded here
    typeahead(-1);          // paint even while keys wait
    leaveok(stdscr, FALSE);
    scrollok(stdscr, FALSE);
    set_escdelay(decoder_.esc_delay_ms());

    set_up_colors();
    set_up_glyphs();
    add_terminfo_keys();
    cursor_style_format_ = capability("Ss");
    cursor_style_reset_ = capability("Se");
    const char* term = std::getenv("TERM");
    key_modes_ = extended_key_modes(term != nullptr ? term : "");
    // Comes after the key modes and the cursor reset are known, since it copies both.
    prepare_emergency_restore();
    write_terminal(key_modes_.enter);

    open_ = true;
    active_console = this;
    static bool exit_hook = false;
    // atexit hooks cannot be taken back, so one is registered for the whole process however often
    // the console is opened.
    if (!exit_hook) {
        std::atexit(close_at_exit);
        exit_hook = true;
    }
    // Set last, when the saved settings, the descriptor and the reset string are all in place.
    emergency.armed = 1;

    repaint_all_ = true;
    // -1 equals no wanted state, so the first apply_cursor_state sends the visibility whatever it
    // is.
    cursor_visible_ = cursor_style_ = -1;
    // It also holds back keys until that first show.
    window_resized = 1;  // read the size at the first show
}

// Picks the richest palette for which the terminal has both the colours and the pairs: 8 x 16 =
// 128 pairs for sixteen, 8 x 8 = 64 for eight. A terminal with 16 colours but only 64 pairs gets
// the eight-colour palette; one with fewer stays monochrome.
void TerminalConsole::set_up_colors() {
    palette_ = TerminalPalette::none;
    blink_ = !capability("blink").empty();
    if (!has_colors() || start_color() != OK) return;
    if (COLORS >= 16 && COLOR_PAIRS >= color_pair_count(TerminalPalette::sixteen)) palette_ = TerminalPalette::sixteen;
    else if (COLORS >= 8 && COLOR_PAIRS >= color_pair_count(TerminalPalette::eight)) palette_ = TerminalPalette::eight;
    else return;
    // Makes pair 0 light grey on black, as color_pair_of expects.
    assume_default_colors(COLOR_WHITE, COLOR_BLACK);
    int foregrounds = palette_ == TerminalPalette::sixteen ? 16 : 8;
    for (int bg = 0; bg < 8; ++bg) {
        for (int fg = 0; fg < foregrounds; ++fg) {
            TerminalLook look;
            look.foreground = fg;
            look.background = bg;
            // Light grey on black maps to pair 0, which is already set and cannot be given colours
            // like the others; black on black takes number 7 in its place.
            int pair = color_pair_of(look, palette_);
            if (pair != 0) init_extended_pair(pair, fg, bg);
        }
    }
}

// Needs the locale to be set, because wcwidth judges by it. A glyph two cells wide would push the
// rest of its row out of place.
void TerminalConsole::set_up_glyphs() {
    for (int byte = 0; byte < 256; ++byte) {
        wchar_t wc = wchar_t(cp437_to_unicode(uint8_t(byte)));
        // A glyph this locale cannot show in one cell is drawn as its ASCII look-alike.
        if (wcwidth(wc) != 1) wc = wchar_t(cp437_fallback(uint8_t(byte)).ascii);
        glyphs_[size_t(byte)] = wc;
    }
}

void TerminalConsole::add_terminfo_keys() {
    // A capability the terminal lacks arrives empty, and the decoder ignores sequences that do not
    // start with Esc.
    for (const TerminfoKey& k : terminfo_keys) decoder_.add_sequence(capability(k.name), k.key_word);
}

// Built ahead into a fixed buffer, so that an emergency restore needs no terminfo lookup or
// allocation, only a write of these bytes. Key modes, text attributes and cursor are put back
// before rmcup leaves the alternate screen.
void TerminalConsole::prepare_emergency_restore() {
    std::string reset = key_modes_.leave + capability("sgr0") + cursor_style_reset_ + capability("cnorm") + capability("rmcup");
    size_t n = std::min(reset.size(), sizeof emergency.reset);
    std::memcpy(emergency.reset, reset.data(), n);
    emergency.reset_length = n;
}

void TerminalConsole::close() {
    if (!open_) return;
    // Disarmed before anything is undone, so the emergency restore does not run on a half-closed
    // terminal. Clearing open_ at once makes a second call return early.
    emergency.armed = 0;
    open_ = false;
    // A style above 0 means one was sent, so only then is there something to reset. This and the
    // key modes are written while out_fd_ is still open; it may belong to tty_file_, closed below.
    if (cursor_style_ > 0 && !cursor_style_reset_.empty()) write_terminal(cursor_style_reset_);
    write_terminal(key_modes_.leave);
    curs_set(1);
    endwin();
    delscreen(screen_);
    screen_ = nullptr;
    remove_signal_handlers();
    if (tty_file_ != nullptr) {
        std::fclose(tty_file_);
        tty_file_ = nullptr;
    }
    std::fflush(stdout);
    active_console = nullptr;
}

void TerminalConsole::terminate(int status) {
    // Closing first clears active_console, so the exit hook then finds nothing to do.
    close();
    std::exit(status);
}

void TerminalConsole::write_terminal(const std::string& bytes) { write_all(out_fd_, bytes.data(), bytes.size()); }

void TerminalConsole::check_size() {
    if (!window_resized) return;
    // Cleared before the size is read: a resize that comes in between sets it again, and the next
    // show reads the size once more.
    window_resized = 0;
    drain_wake_pipe();
    winsize ws{};
    int rows = 0, cols = 0;
    if (ioctl(out_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        rows = ws.ws_row;
        cols = ws.ws_col;
        if (rows != LINES || cols != COLS) resizeterm(rows, cols);
    } else {
        // The size query failed or gave zeros, so the size curses already holds is used.
        rows = LINES;
        cols = COLS;
    }
    term_rows_ = rows;
    term_cols_ = cols;
    too_small_ = rows < screen_rows || cols < screen_cols;
    message_shown_ = false;
    // A terminal may move or drop text when resized, so shadow_ no longer tells what is on it.
    // Every cell is painted again, and clearok makes the next refresh redraw from a cleared
    // screen.
    repaint_all_ = true;
    werase(stdscr);
    clearok(curscr, TRUE);
}

void TerminalConsole::show_small_terminal_message() {
    // check_size resets this flag, so the message is painted once for each new size.
    if (message_shown_) return;
    werase(stdscr);
    std::vector<std::string> lines = small_terminal_message(term_rows_, term_cols_);
    // Lines below the last row are left out, and each is cut at the terminal's width.
    for (size_t i = 0; i < lines.size() && int(i) < term_rows_; ++i)
        mvwaddnstr(stdscr, int(i), 0, lines[i].c_str(), term_cols_);
    wrefresh(stdscr);
    wanted_visible_ = 0;
    apply_cursor_state();
    message_shown_ = true;
}

// Only changes the curses window; the terminal sees it at the next wrefresh. Attribute 0x1F,
// bright white on blue, becomes foreground 15 on background 4 with sixteen colours, pair 4 x 16 +
// 15 = 79; with eight it is bold 7 on 4, pair 4 x 8 + 7 = 39.
void TerminalConsole::paint_cell(int row, int col, uint8_t character, uint8_t attribute) {
    TerminalLook look = terminal_look(attribute, palette_, blink_);
    attr_t attrs = A_NORMAL;
    if (look.bold) attrs |= A_BOLD;
    if (look.blink) attrs |= A_BLINK;
    if (look.reverse) attrs |= A_REVERSE;
    int pair = color_pair_of(look, palette_);
    if (utf8_) {
        wchar_t text[2] = {glyphs_[character], L'\0'};
        cchar_t cell;
        // The pair goes in through the last argument, an ncurses extension that takes an int; the
        // short argument before it is then not used.
        setcchar(&cell, text, attrs, 0, &pair);
        mvwadd_wch(stdscr, row, col, &cell);
        return;
    }
    AsciiGlyph glyph = cp437_fallback(character);
    // Without UTF-8, line-drawing characters come from the terminal's alternate character set,
    // whose map curses fills when the screen is set up; other characters are drawn as ASCII.
    chtype ch = glyph.line_drawing != 0 ? NCURSES_ACS(glyph.line_drawing) : chtype(uint8_t(glyph.ascii));
    mvwaddch(stdscr, row, col, ch | attrs | COLOR_PAIR(pair));
}

// Only notes what the cursor should be; apply_cursor_state sends it after the refresh. A position
// off the screen or a style of 0 hides the cursor.
void TerminalConsole::place_cursor(const HardwareCursor& cursor) {
    bool on_screen = cursor.row >= 0 && cursor.row < screen_rows && cursor.col >= 0 && cursor.col < screen_cols;
    int style = cursor_style(cursor.start_line, cursor.end_line);
    wanted_visible_ = on_screen && style != 0 ? 1 : 0;
    wanted_style_ = style;
    // wrefresh leaves the terminal's cursor where the window's is, so this move must come after
    // the cells are painted, which moves it too.
    if (wanted_visible_) wmove(stdscr, cursor.row, cursor.col);
}

// Compares the wanted state with the last one sent, so an unchanged cursor costs no output.
void TerminalConsole::apply_cursor_state() {
    if (wanted_visible_ != cursor_visible_) {
        curs_set(wanted_visible_);
        cursor_visible_ = wanted_visible_;
    }
    // A style is sent only for a visible cursor; while hidden it keeps the old one, and the
    // difference is caught when it shows again.
    if (wanted_visible_ && wanted_style_ != cursor_style_ && !cursor_style_format_.empty()) {
        const char* s = tiparm(cursor_style_format_.c_str(), wanted_style_);
        if (s != nullptr) write_terminal(s);
        cursor_style_ = wanted_style_;
    }
}

void TerminalConsole::show(const uint8_t* cells, const HardwareCursor& cursor) {
    if (!open_) return;
    check_size();
    shown_cursor_ = cursor;
    if (too_small_) {
        std::memcpy(shadow_.data(), cells, screen_bytes);  // painted in full once it fits
        show_small_terminal_message();
        return;
    }
    for (size_t i = 0; i < size_t(screen_bytes); i += 2) {
        uint8_t ch = cells[i], attr = cells[i + 1];
        if (!repaint_all_ && shadow_[i] == ch && shadow_[i + 1] == attr) continue;
        // Each cell is two bytes, character then attribute. With 80 columns, byte 162 is cell 81:
        // row 1, column 1.
        int cell = int(i / 2);
        paint_cell(cell / screen_cols, cell % screen_cols, ch, attr);
        shadow_[i] = ch;
        shadow_[i + 1] = attr;
    }
    repaint_all_ = false;
    place_cursor(cursor);
    wrefresh(stdscr);
    apply_cursor_state();
}

// Takes in whatever has arrived without blocking. True means bytes came, not that they made a key:
// a lone Esc may still be waiting in the decoder.
bool TerminalConsole::read_input() {
    bool got = false;
    for (;;) {
        pollfd p{in_fd_, POLLIN, 0};
        // Hang-ups and errors go on to read as well, whose result then shows that the terminal is
        // gone.
        if (poll(&p, 1, 0) <= 0 || (p.revents & (POLLIN | POLLHUP | POLLERR)) == 0) break;
        char buffer[256];
        ssize_t n = ::read(in_fd_, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) break;
        if (n <= 0) terminate(1);  // the terminal is gone
        decoder_.feed(std::string_view(buffer, size_t(n)), now_ms());
        got = true;
        // A short read has emptied the input; a full buffer may have left more behind, so the loop
        // goes round again.
        if (size_t(n) < sizeof buffer) break;
    }
    return got;
}

bool TerminalConsole::key_ready() {
    if (!open_) return false;
    // Waiting bytes are tested against the delay only when nothing new came, since new bytes may
    // complete their sequence and start the delay afresh.
    if (!read_input()) decoder_.expire(now_ms());
    return keys_may_be_taken();
}

// Keys wait while the user cannot see what they would act on: the terminal is too
// small, or its new size has not been shown yet. They are taken once the screen is.
bool TerminalConsole::keys_may_be_taken() const {
    return decoder_.has_key() && !too_small_ && !window_resized;
}

// Returns the milliseconds that really passed. It ends early when a key may be taken, when the
// window is resized or when poll fails; a max_ms of 0 or less only looks once.
int TerminalConsole::wait_input(int max_ms) {
    int64_t start = now_ms();
    if (!open_) {  // no terminal to wait on: let the time pass all the same
        pause_ms(max_ms);
        return int(now_ms() - start);
    }
    if (key_ready()) return 0;
    for (;;) {
        int64_t now = now_ms();
        int64_t left = start + std::max(max_ms, 0) - now;
        if (left <= 0) break;
        int64_t timeout = left;
        // Wakes in time to settle a lone Esc: with 500 ms left and an Esc read 10 ms ago at a
        // delay of 25, poll waits 15. A deadline already past gives 0.
        if (decoder_.waiting()) timeout = std::clamp<int64_t>(decoder_.deadline_ms() - now, 0, left);
        // A byte in the wake pipe ends the poll even when nothing is typed. Without a pipe its
        // descriptor is negative, and only the first entry is polled.
        pollfd p[2] = {{in_fd_, POLLIN, 0}, {wake_pipe[0], POLLIN, 0}};
        int ready = poll(p, wake_pipe[0] >= 0 ? 2 : 1, int(timeout));
        // An interrupted poll is no failure: the signal may have been a resize, which the next
        // line looks at.
        if (ready < 0 && errno != EINTR) break;
        if (window_resized) break;  // the caller shows the screen again, which repaints
        if (ready > 0 && wake_pipe[0] >= 0 && p[1].revents != 0) drain_wake_pipe();
        if (ready > 0 && p[0].revents != 0) {
            if (read_input() && keys_may_be_taken()) break;
            // The bytes made no key that may be taken yet, so the time left and the Esc deadline
            // are worked out again.
            continue;
        }
        decoder_.expire(now_ms());
        if (keys_may_be_taken()) break;
    }
    return int(now_ms() - start);
}

void TerminalConsole::bell() {
    if (open_) beep();
}

void TerminalConsole::pause_ms(int ms) {
    // Sends out what is still buffered, so that it is on the terminal during the pause and not
    // after it.
    if (open_) std::fflush(out_);
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void TerminalConsole::sleep_second() {
    if (open_) std::fflush(out_);
    std::this_thread::sleep_for(std::chrono::seconds(1));
}

} // namespace terminal_detail

std::unique_ptr<Console> make_terminal_console() { return std::make_unique<terminal_detail::TerminalConsole>(); }

} // namespace zintu
