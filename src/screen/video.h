#pragma once
// The BIOS video and keyboard services: the 80x25 text screen in video memory (two
// bytes a cell, character then attribute), the hardware cursor, the bell and the keys.
#include <cstdint>

#include "platform/console.h"
#include "platform/keys.h"

namespace zintu {

constexpr uint32_t video_memory_address = 0xB8000;

// The screen cells: screen_bytes bytes, row by row.
uint8_t* video_cells();
inline uint8_t& cell_char(int row, int col) { return video_cells()[(row * screen_cols + col) * 2]; }
inline uint8_t& cell_attr(int row, int col) { return video_cells()[(row * screen_cols + col) * 2 + 1]; }

struct CursorPosition {
    int row = 0;
    int col = 0;
};

// Clamped to rows 0-25 and columns 0-80; row 25 or column 80 is off screen.
void set_cursor(int page, int row, int col);
CursorPosition get_cursor(int page);
void hide_cursor();  // parks the cursor at row 25, column 80
void set_cursor_shape(int mode, int start_line, int end_line);
const HardwareCursor& hardware_cursor();

// Writes count cells of one character and attribute from the cursor, which stays.
void write_cells(int page, uint8_t character, uint8_t attribute, int count);

void beep();

// Waits for a key and returns its key word; simulated time goes on meanwhile.
uint16_t read_key();
int key_waiting();
void flush_keys();

void sleep_one_second();

// Counts an empty loop `passes` times. The chip's time advances by the passes; on a
// terminal the loop also takes the real time it took on the PCs the program was made
// for (about 10 ms for 65535 passes); the scripted console does not wait.
void count_empty_loop(uint32_t passes);

// Shows the screen as video memory holds it now.
void refresh_screen();

void reset_video_state();

} // namespace zintu
