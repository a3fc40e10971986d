/*
 * Keeps the text screen as bytes in the bus's memory, so drawing changes only those bytes until
 * show_now hands them to the console with the cursor. That happens while read_key waits, at
 * intervals when key_waiting polls, before a one-second sleep and on refresh_screen. Waiting and
 * polling also spend simulated time, so the chip's clock moves on while the program idles.
 */
#include "screen/video.h"

#include <algorithm>
#include <chrono>

#include "platform/bus.h"
#include "platform/hardware.h"
#include "platform/program_owner.h"

namespace zintu {

namespace {

struct VideoState {
    HardwareCursor cursor;
    std::chrono::steady_clock::time_point last_shown{};
    uint64_t loop_time_owed_us = 0;  // real time of counted loops not yet waited for
};
ZINTU_PROGRAM_OWNER(VideoState, video);

// One millisecond of waiting is worth this many busy-loop passes of simulated time.
constexpr uint32_t passes_per_ms = 1000;
// A keyboard test through DOS costs about as much as a short loop.
constexpr uint32_t passes_per_key_test = 50;
constexpr int wait_slice_ms = 20;
constexpr auto show_interval = std::chrono::milliseconds(30);
// The pace of an empty loop pass on the PCs the program was made for.
constexpr uint64_t loop_passes_per_10ms = 65535;

void show_now() {
    console().show(video_cells(), video.cursor);
    video.last_shown = std::chrono::steady_clock::now();
}

} // namespace

uint8_t* video_cells() { return bus().memory_block(video_memory_address, screen_bytes); }

void set_cursor(int, int row, int col) {
    // Both upper bounds are inclusive, which lets hide_cursor park the cursor just off screen.
    video.cursor.row = std::clamp(row, 0, screen_rows);
    video.cursor.col = std::clamp(col, 0, screen_cols);
}

CursorPosition get_cursor(int) { return {video.cursor.row, video.cursor.col}; }

void hide_cursor() { set_cursor(0, screen_rows, screen_cols); }

void set_cursor_shape(int, int start_line, int end_line) {
    video.cursor.start_line = start_line;
    video.cursor.end_line = end_line;
}

const HardwareCursor& hardware_cursor() { return video.cursor; }

void write_cells(int, uint8_t character, uint8_t attribute, int count) {
    int first = video.cursor.row * screen_cols + video.cursor.col;
    // Stops at the end of the screen: with the cursor parked, first is 2080 and last at most 2000,
    // so nothing is written.
    int last = std::min(first + count, screen_rows * screen_cols);
    uint8_t* cells = video_cells();
    for (int i = first; i < last; ++i) {
        cells[i * 2] = character;
        cells[i * 2 + 1] = attribute;
    }
}

void beep() { console().bell(); }

uint16_t read_key() {
    while (!console().key_ready()) {
        show_now();
        int waited = console().wait_input(wait_slice_ms);
        // A negative wait result counts as zero, as the unsigned cast would turn it into a huge
        // time; 20 ms gives 20000 passes.
        spend_key_wait(uint32_t(std::max(waited, 0)) * passes_per_ms);
    }
    return console().take_key();
}

int key_waiting() {
    spend_loop_passes(passes_per_key_test);
    if (std::chrono::steady_clock::now() - video.last_shown >= show_interval) show_now();
    return console().key_ready() ? 1 : 0;
}

void flush_keys() {
    while (console().key_ready()) console().take_key();
}

void sleep_one_second() {
    show_now();
    console().sleep_second();
    spend_loop_passes(1000 * passes_per_ms);
}

void count_empty_loop(uint32_t passes) {
    spend_loop_passes(passes);
    // Short loops add up: 1000 passes owe 152 us, so the seventh call reaches 1064, pauses 1 ms
    // and carries 64 over.
    video.loop_time_owed_us += uint64_t(passes) * 10000 / loop_passes_per_10ms;
    if (video.loop_time_owed_us < 1000) return;
    console().pause_ms(int(video.loop_time_owed_us / 1000));
    video.loop_time_owed_us %= 1000;
}

void refresh_screen() { show_now(); }

} // namespace zintu
