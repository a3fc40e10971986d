#pragma once
// The console on the terminal (platform/terminal_console.h), shared by the files that
// define its parts: terminal_console.cpp (the terminal taken and given back, drawing,
// input) and terminal_shell.cpp (the command interpreter run from it).
#define NCURSES_NOMACROS 1
#include <curses.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/extended_keys.h"
#include "platform/key_decoder.h"
#include "platform/terminal_colors.h"

namespace zintu::terminal_detail {

class TerminalConsole final : public Console {
public:
    TerminalConsole() : shadow_(screen_bytes, 0) {}
    ~TerminalConsole() override { close(); }

    void open() override;
    void close() override;
    void show(const uint8_t* cells, const HardwareCursor& cursor) override;
    bool key_ready() override;
    uint16_t take_key() override { return decoder_.take_key(); }
    int wait_input(int max_ms) override;
    void bell() override;
    void pause_ms(int ms) override;
    void sleep_second() override;
    int run_shell(const char* command) override;
    [[noreturn]] void terminate(int status) override;

private:
    void take_terminal_files();
    void set_up_colors();
    void set_up_glyphs();
    void add_terminfo_keys();
    void prepare_emergency_restore();
    void check_size();
    void show_small_terminal_message();
    void paint_cell(int row, int col, uint8_t character, uint8_t attribute);
    void place_cursor(const HardwareCursor& cursor);
    void apply_cursor_state();
    bool read_input();
    bool keys_may_be_taken() const;
    void write_terminal(const std::string& bytes);
    std::string shell_banner() const;
    void wait_for_any_key();

    bool open_ = false;
    SCREEN* screen_ = nullptr;
    FILE* tty_file_ = nullptr;  // /dev/tty when stdin and stdout are not the terminal
    FILE* in_ = nullptr;
    FILE* out_ = nullptr;
    int in_fd_ = -1;
    int out_fd_ = -1;

    bool utf8_ = true;
    TerminalPalette palette_ = TerminalPalette::none;
    bool blink_ = false;
    std::array<wchar_t, 256> glyphs_{};
    std::string cursor_style_format_;  // the terminal's "set cursor style", empty without one
    std::string cursor_style_reset_;
    ExtendedKeyModes key_modes_;

    KeyDecoder decoder_;

    std::vector<uint8_t> shadow_;  // the cells as the terminal shows them
    HardwareCursor shown_cursor_;
    bool repaint_all_ = true;
    int term_rows_ = 0;
    int term_cols_ = 0;
    bool too_small_ = false;
    bool message_shown_ = false;

    int cursor_visible_ = -1;  // as last sent: 0, 1, or -1 unknown
    int cursor_style_ = -1;
    int wanted_visible_ = 0;
    int wanted_style_ = 0;
};

} // namespace zintu::terminal_detail
