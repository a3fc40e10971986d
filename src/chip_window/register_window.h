#pragma once
// The register window at the bottom of the screen, the value editor and the search
// of the bit descriptions.
#include <array>
#include <cstdint>

#include "chip/register_table.h"
#include "ui/pick_menu.h"

namespace zintu {

struct RegisterWindowState {
    WindowHandle reg_window = nullptr;  // the register window once it is open
    MenuRecord register_menu;
    char search_text[21];
    // ZINTU_CHANGED: a value that differs from the chip's at its last stop is drawn in
    // the changed attribute. Off, every value keeps the one attribute of the window.
    bool show_changes = false;
    bool stopped_yet = false;  // value_at_stop holds a stop's values (none before the first)
    std::array<uint32_t, register_count> value_read{};     // each register's last value read
    std::array<uint32_t, register_count> value_at_stop{};  // ... as the chip last stopped
    RegisterWindowState();
};

extern RegisterWindowState register_window_state;

// Opens the window on the first call and returns at once; later calls let the user
// pick and edit registers until Esc. Returns 99.
int register_window();
void edit_register(int index);
// The values read last are the chip's as it stopped (after the stop's reads, at start-up
// and after a chip reset): every later read is compared with them.
void note_chip_stopped();
// Asks for a word; returns the register whose bit descriptions hold it, or current.
int search_bit_descriptions(int current);

} // namespace zintu
