#pragma once
// The code window: the listing with the script pointer's line, and the run keys.
#include <cstdint>

namespace zintu {

struct CodeWindowState {
    uint16_t cursor_line = 0;  // highlighted line, 1..line_count once a listing is loaded
    uint16_t top_line = 1;     // line in the window's first row
    uint16_t exec_line = 0;    // line whose code DSP points at; 0 = none
    int32_t loop_counter = 0;  // nonzero only while a loop run goes on
};

extern CodeWindowState code_window;

// The listing rows the window shows.
constexpr uint16_t code_window_rows = 11;
// Whether a line lies outside the rows shown from `top`; the top line that shows it:
// top, or the line itself when it is out of view.
bool line_out_of_view(uint16_t line, uint16_t top);
uint16_t top_line_showing(uint16_t line, uint16_t top);

// Shows the listing and runs its keys until Esc.
void open_code_window();

} // namespace zintu
