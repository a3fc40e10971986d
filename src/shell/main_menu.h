#pragma once
// The main screen, the menu bar with its pull-downs, the About box and the DOS shell.

namespace zintu {

int main_menu(int listing_flag);
void about_box();
void dos_shell();

} // namespace zintu
