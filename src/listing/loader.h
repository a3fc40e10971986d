#pragma once
// Loading a compiled .LIS listing into the script image and the line tables.
#include <cstdint>

#include "platform/far_memory.h"
#include "screen/window.h"

namespace zintu {

constexpr int max_listing_lines = 2000;
// Where the program keeps the script image (64 KiB) and the table area (1024 bytes):
// fixed, paragraph-aligned, readable by the chip as a bus master.
constexpr uint16_t script_image_segment = 0x2000;
constexpr uint16_t table_area_segment = 0x3000;
constexpr uint32_t table_area_size = 1024;

struct ListingState {
    FarPtr emit_ptr{script_image_segment, 0};
    FarPtr line_text[max_listing_lines];
    FarPtr line_code_addr[max_listing_lines];
    uint16_t line_count = 0;
    uint16_t start_line = 0;
    FarPtr table_ptr{table_area_segment, 0};
    uint16_t table_open = 0;
    uint16_t brace_open = 0;
    uint32_t definition_value = 0;
    uint32_t text_bytes = 0;
    uint8_t no_breakpoints_yet = 1;
};

extern ListingState listing;

// 1 when a listing was loaded. An argument beginning with '-' names the listing (as on
// the command line); anything else asks for the name.
uint16_t ask_listing_name(const char* argument);
uint16_t load_listing(WindowHandle window, const char* name);
void append_end_of_scripts(uint16_t n);

} // namespace zintu
