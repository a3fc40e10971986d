#pragma once
// The program-wide display choices, set from the command line and read by the dialog
// kit and the windows.
#include <cstdint>

namespace zintu {

constexpr const char* version_string = "ZINTUDBG-1.01.00";

struct UiState {
    uint16_t mono_mode = 0;
    uint8_t linear_addresses = 0;
};

extern UiState ui;

} // namespace zintu
