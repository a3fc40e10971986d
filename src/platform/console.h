#pragma once
// The display and keyboard under the BIOS services: a real terminal, or a script of
// keys for tests. The screen layer hands it the 80x25 cells and the hardware cursor;
// it hands back BIOS key words.
#include <cstdint>

namespace zintu {

constexpr int screen_rows = 25;
constexpr int screen_cols = 80;
constexpr int screen_bytes = screen_rows * screen_cols * 2;  // character, attribute

struct HardwareCursor {
    int row = 0;          // row 25 or column 80 is off screen: no cursor shown
    int col = 0;
    int start_line = 6;   // scan lines of the 8-line cell: 6-7 underline,
    int end_line = 7;     // 4-7 lower half block, 0-4 upper half block
};

class Console {
public:
    virtual ~Console() = default;

    virtual void open() = 0;   // take the terminal: full screen, raw keys
    virtual void close() = 0;  // give it back as it was; safe to call twice

    // Shows the cells (screen_bytes, row by row) and the cursor; sends only changes.
    virtual void show(const uint8_t* cells, const HardwareCursor& cursor) = 0;

    virtual bool key_ready() = 0;     // a key word is waiting; never blocks
    virtual uint16_t take_key() = 0;  // the waiting key word; only after key_ready()
    // Blocks until input may have come or max_ms have passed, and returns the
    // milliseconds that really passed.
    virtual int wait_input(int max_ms) = 0;

    virtual void bell() = 0;
    virtual void pause_ms(int ms) = 0;  // pacing of the opening animation
    virtual void sleep_second() = 0;

    // Runs a command interpreter with the terminal given back for its duration.
    virtual int run_shell(const char* command) = 0;

    // Ends the program with the terminal restored.
    [[noreturn]] virtual void terminate(int status) = 0;
};

void install_console(Console* console);
Console& console();

} // namespace zintu
