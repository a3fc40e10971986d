#pragma once
// The main screen, the menu bar with its pull-downs, the About box and the DOS shell.

#include "ui/pick_menu.h"

namespace zintu {

// The bar and its pull-downs keep their highlighted item and window between visits.
struct MainMenuState {
    MenuRecord main_bar;
    MenuRecord file_menu;
    MenuRecord config_menu;
    MenuRecord window_menu;
    MainMenuState();
};

extern MainMenuState main_menus;

int main_menu(int listing_flag);
void about_box();
void dos_shell();

} // namespace zintu
