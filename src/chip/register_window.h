#pragma once
// The register window at the bottom of the screen, the value editor and the search
// of the bit descriptions.
#include "ui/pick_menu.h"

namespace zintu {

struct RegisterWindowState {
    WindowHandle reg_window = nullptr;  // the register window once it is open
    MenuRecord register_menu;
    char search_text[21];
    RegisterWindowState();
};

extern RegisterWindowState register_window_state;

// Opens the window on the first call and returns at once; later calls let the user
// pick and edit registers until Esc. Returns 99.
int register_window();
void edit_register(int index);
// Asks for a word; returns the register whose bit descriptions hold it, or current.
int search_bit_descriptions(int current);

} // namespace zintu
