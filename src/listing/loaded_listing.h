#pragma once
// The loaded listing as the rest of the debugger reads and patches it: the line tables
// the loader leaves behind, each line's text and code address, the line a script
// address belongs to, and the two patches a breakpoint makes and undoes (8 bytes of
// code, the first 3 characters of a text).
#include <cstdint>

#include "platform/far_memory.h"

namespace zintu {

constexpr int max_listing_lines = 2000;
// Where the program keeps the script image (64 KiB) and the table area (1024 bytes):
// fixed, paragraph-aligned, readable by the chip as a bus master.
constexpr uint16_t script_image_segment = 0x2000;
constexpr uint16_t table_area_segment = 0x3000;
constexpr uint32_t script_image_size = 0x10000;
constexpr uint32_t table_area_size = 1024;
// The text pool grows down from here; the two bytes above it are never used.
constexpr uint16_t text_pool_top = 0xFFFE;

// The chip's interrupt instruction: ends every loaded script and is what a breakpoint
// plants. Its second word is the vector the chip shows in DSPS.
constexpr uint32_t stop_instruction[2] = {0x98080000, 0xFFFFFFFF};
constexpr uint32_t stop_instruction_size = sizeof stop_instruction;

// An instruction's bytes: two words, or three for a memory-to-memory move (the class
// its first word's top two bits both set).
constexpr uint32_t instruction_bytes = 8;
constexpr uint32_t memory_move_bytes = 12;
constexpr uint32_t instruction_size(uint32_t first_word) {
    return (first_word >> 30) == 3 ? memory_move_bytes : instruction_bytes;
}

// The script image holds the code area from offset 0 up (instructions, definition data,
// END OF SCRIPTS) and the text pool from 0xFFFE down (each line's text and its NUL,
// line 1 highest). Lines are numbered from 1; entry 0 of line_text is the pool's top.
struct ListingState {
    FarPtr emit_ptr{script_image_segment, 0};  // the next free byte of the code area
    FarPtr line_text[max_listing_lines];
    FarPtr line_code_addr[max_listing_lines];  // null for a line without code or data
    uint16_t line_count = 0;                   // END OF SCRIPTS included once loaded
    uint16_t start_line = 0;                   // first line with an instruction or a label
    uint32_t text_bytes = 0;                   // the pool's bytes, END OF SCRIPTS not counted
    uint8_t no_breakpoints_yet = 1;            // set by every load, cleared by the first toggle
};

extern ListingState listing;

// Line n's text (NUL-terminated, as stored); "" for a line outside 1..line_count.
const char* line_text(uint16_t n);
// Line n's code address; null for a line without code and outside 1..line_count.
FarPtr line_code_address(uint16_t n);

// The listing line whose code lies at a script address (a DSP value): the first line
// from start_line on whose code address is that physical address inside the script's
// own segment (the start line's; the image's when no line starts the script). 0 when
// no line's code lies there, and for every address outside that segment.
uint16_t line_of_address(uint32_t value);

// The 8 bytes at a code address, as two words (least significant byte first). Only
// bytes that lie wholly in the code area (below the lowest line text) or wholly in the
// table area are reached: false, and nothing read or written, for any other address.
constexpr int code_patch_bytes = 8;
bool read_code_words(FarPtr at, uint32_t words[2]);
bool write_code_words(FarPtr at, const uint32_t words[2]);

// The first characters of line n's text, at most 3 and never past its terminator:
// read_text_head gives how many there are (0 for a line outside 1..line_count), and
// write_text_head writes at most that many.
constexpr int text_patch_chars = 3;
int read_text_head(uint16_t n, char head[text_patch_chars]);
void write_text_head(uint16_t n, const char* head, int count);

} // namespace zintu
