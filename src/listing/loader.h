#pragma once
// Loading a compiled .LIS listing into the script image and the line tables.
#include <cstdint>
#include <string>

#include "listing/line_layout.h"
#include "listing/name_index.h"
#include "platform/far_memory.h"
#include "screen/window.h"

namespace zintu {

constexpr int max_listing_lines = 2000;
// A listing holds at most this many lines, END OF SCRIPTS included: reading line 1999
// ends the load.
constexpr uint16_t line_limit_line = max_listing_lines - 1;
// Where the program keeps the script image (64 KiB) and the table area (1024 bytes):
// fixed, paragraph-aligned, readable by the chip as a bus master.
constexpr uint16_t script_image_segment = 0x2000;
constexpr uint16_t table_area_segment = 0x3000;
constexpr uint32_t table_area_size = 1024;
constexpr uint32_t table_entry_size = 8;
// The text pool grows down from here; the two bytes above it are never used.
constexpr uint16_t text_pool_top = 0xFFFE;

// The chip's interrupt instruction: ends every loaded script and is what a breakpoint
// plants. Its second word is the vector the chip shows in DSPS.
constexpr uint32_t stop_instruction[2] = {0x98080000, 0xFFFFFFFF};

// Why reading the listing stopped.
enum class LoadEnd : uint8_t {
    reading,            // still going
    end_of_listing,     // end of file or a '-' line
    unexpected_number,  // a line not numbered as it should be
    line_limit,
    memory_limit,       // code and text pool would meet
    table_limit,        // more TABLE entries than the table area holds
    bad_instruction,    // an instruction word that is not 8 hexadecimal digits
};

// Declarations before the script's start, by the name they declare, for resolving
// operands without rescanning the listing. Built once the start line is known: the
// lines before it never change afterwards.
struct DeclarationIndex {
    bool built = false;
    NameIndex with_code;  // lines with a code address
    NameIndex absolute;   // ABSOLUTE lines
};

// The script image holds the code area from offset 0 up (instructions, definition data,
// END OF SCRIPTS) and the text pool from 0xFFFE down (each line's text and its NUL,
// line 1 highest). Lines are numbered from 1; entry 0 of line_text is the pool's top.
struct ListingState {
    FarPtr emit_ptr{script_image_segment, 0};  // the next free byte of the code area
    FarPtr line_text[max_listing_lines];
    FarPtr line_code_addr[max_listing_lines];  // null for a line without code or data
    uint16_t line_count = 0;                   // END OF SCRIPTS included once loaded
    uint16_t start_line = 0;                   // first line with an instruction or a label
    FarPtr table_ptr{table_area_segment, 0};   // the next free TABLE entry
    uint16_t table_open = 0;
    uint16_t brace_open = 0;         // a brace list goes on on the next line
    uint32_t definition_value = 0;   // the last definition's result, for its table entry
    uint32_t text_bytes = 0;         // the pool's bytes, END OF SCRIPTS not counted
    uint8_t no_breakpoints_yet = 1;

    // The image and the table area as the load reaches them, from far_bytes().
    uint8_t* image_memory = nullptr;
    uint8_t* table_memory = nullptr;
    LoadEnd load_end = LoadEnd::reading;
    RawLine current_line{"", 0};  // the line being handled, while it is
    uint16_t failed_line = 0;  // the line a bad instruction word was found on
    DeclarationIndex declarations;
};

extern ListingState listing;

// 1 when a listing was loaded. An argument beginning with '-' names the listing (as on
// the command line); anything else asks for the name.
uint16_t ask_listing_name(const char* argument);
uint16_t load_listing(WindowHandle window, const char* name);
void append_end_of_scripts(uint16_t n);

// The file a typed name loads: the extension of its last path component (from the
// component's last '.') replaced by .LIS, or .LIS added when it has none.
std::string listing_file_name(const std::string& typed);

} // namespace zintu
