#pragma once
// The one menu routine behind the bar, the pull-downs, the dialogs' menus and the
// register window.
#include <cstdint>

#include "screen/window.h"

namespace zintu {

struct MenuItem {
    int16_t row;  // 99 ends the list
    int16_t col;
    const char* text;
    uint16_t code;
    uint16_t hotkey;  // scan code; 0 for none
};

constexpr MenuItem menu_end{99, 99, nullptr, 99, 0};

struct MenuRecord {
    WindowHandle window = nullptr;
    uint16_t open = 0;
    int16_t current = 0;
    uint16_t first = 0;
    uint16_t last = 0;
    const MenuItem* items = nullptr;

    // What a window built on the engine adds to it. on_open runs each time the engine
    // has opened the menu's window, before the items are written (the handle is null
    // when the window could not be opened). on_key gets F, / and the moving keys after
    // the highlight has been taken off item `current`, and gives the item to move on
    // from.
    void (*on_open)(WindowHandle window) = nullptr;
    int (*on_key)(uint8_t scan_code, int current) = nullptr;
};

// What happens to the menu's window after a pick.
constexpr int menu_close_after_pick = 0;
constexpr int menu_stay_open = 1;
// A window that stands for the whole run: the first call opens and fills it and
// returns 99 at once, later calls run the key loop; the engine never closes it, and
// hot keys are not used.
constexpr int menu_resident = 987;

constexpr uint16_t menu_escape = 99;

uint16_t pick_menu(int page, int row, int col, int width, int height, int attr, int border_attr,
                   MenuRecord* menu, int mode);

// The highlight: the attribute's background and foreground swapped, blink and intensity kept.
uint8_t highlight_attr(uint8_t attr);

} // namespace zintu
