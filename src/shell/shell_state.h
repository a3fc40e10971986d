#pragma once
// State of the application shell, set from the command line and kept by the menus.
#include <cstdint>

#include "shell/pick_menu.h"

namespace zintu {

constexpr const char* version_string = "ZINTUDBG-1.01.00";

struct ShellState {
    uint16_t mono_mode = 0;
    uint8_t linear_addresses = 0;
    MenuRecord main_bar;
    MenuRecord file_menu;
    MenuRecord config_menu;
    MenuRecord window_menu;
    ShellState();
};

extern ShellState shell;

} // namespace zintu
