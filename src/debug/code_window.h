#pragma once
// The code window: the listing with the script pointer's line, and the run keys.
#include <cstdint>

namespace zintu {

struct CodeWindowState {
    uint16_t cursor_line = 0;
    uint16_t top_line = 1;
    uint16_t exec_line = 0;
    int32_t loop_counter = 0;
};

extern CodeWindowState code_window;

void open_code_window();

} // namespace zintu
