#include "app/main_menu.h"

#include "app/load_window.h"
#include "chip_window/hardware_config.h"
#include "chip_window/register_file_dialogs.h"
#include "chip_window/register_window.h"
#include "debug/breakpoint_list.h"
#include "debug/code_window.h"
#include "help/help_viewer.h"
#include "memory/memory_window.h"
#include "platform/dos.h"
#include "platform/program_owner.h"
#include "screen/video.h"
#include "screen/window.h"
#include "ui/colors.h"
#include "ui/ui_state.h"

namespace zintu {

namespace {

constexpr uint8_t shade_character = 176;

enum BarCode : uint16_t { bar_file = 1, bar_bkpts = 4, bar_regs = 6, bar_config = 7, bar_window = 8, bar_help = 9 };
enum FileCode : uint16_t { file_open = 1, file_load_registers = 2, file_save_registers = 3, file_shell = 5,
                           file_about = 6, file_exit = 7 };
constexpr uint16_t config_hardware = 5;
enum WindowCode : uint16_t { window_code = 1, window_mem = 2, window_regs = 3 };

const MenuItem main_bar_items[] = {
    {0, 3, "File", bar_file, 0x21},     {0, 28, "Bkpts", bar_bkpts, 0x30},   {0, 45, "Regs", bar_regs, 0x13},
    {0, 51, "Config", bar_config, 0x2E}, {0, 60, "Window", bar_window, 0x11}, {0, 69, "Help", bar_help, 0x23},
    menu_end,
};

const MenuItem file_menu_items[] = {
    {0, 0, "Open file ...      ", file_open, 0x18},
    {1, 0, "Load registers ... ", file_load_registers, 0x26},
    {2, 0, "save Registers     ", file_save_registers, 0x13},
    {3, 0, "Shell              ", file_shell, 0x1F},
    {4, 0, "About zintu        ", file_about, 0x1E},
    {5, 0, "eXit               ", file_exit, 0x2D},
    menu_end,
};

const MenuItem config_menu_items[] = {
    {0, 0, "Hrdwr config ", config_hardware, 0x23},
    menu_end,
};

const MenuItem window_menu_items[] = {
    {0, 0, "open Code ", window_code, 0x2E},
    {1, 0, "open Mem  ", window_mem, 0x32},
    {2, 0, "open Regs ", window_regs, 0x13},
    menu_end,
};

// The argument last is the index of the final item, not a count: 5 for the six items of the bar, 0
// for the single config item. The closing menu_end is not included.
MenuRecord menu_record(const MenuItem* items, uint16_t last) {
    MenuRecord m;
    m.last = last;
    m.items = items;
    return m;
}

void paint_main_screen(WindowHandle background) {
    // The shade goes down first; written later, these full-width rows would cover the two hint
    // lines.
    for (int row = 0; row < screen_rows; ++row) {
        set_cursor(0, row, 0);
        write_cells(0, shade_character, 0x07, screen_cols);
    }
    hide_cursor();
    wn_puts(background, 13, 15, "Use cursor keys to highlight, Enter key to select");
    wn_puts(background, 14, 24, "Press ESC to return to Menu Bar");
}

// eXit has no case here: it falls to default, and the loop in main_menu acts on it after this
// returns.
void file_action(uint16_t code) {
    switch (code) {
    case file_open:
        // A listing that was not loaded leaves the code window as it is.
        if (ask_listing_name("")) open_code_window();
        break;
    case file_load_registers: load_register_file(ask_register_file_name("Load")); break;
    case file_save_registers: save_register_file(ask_register_file_name("Save")); break;
    case file_shell: dos_shell(); break;
    case file_about: about_box(); break;
    default: break;
    }
}

void window_action(uint16_t code) {
    switch (code) {
    case window_code: open_code_window(); break;
    case window_mem: ask_dump_address(); break;
    case window_regs: register_window(); break;
    default: break;
    }
}

} // namespace

ZINTU_PROGRAM_OWNER(MainMenuState, main_menus);

MainMenuState::MainMenuState()
    : main_bar(menu_record(main_bar_items, 5)),
      file_menu(menu_record(file_menu_items, 5)),
      config_menu(menu_record(config_menu_items, 0)),
      window_menu(menu_record(window_menu_items, 2)) {}

// A non-zero listing_flag opens the code window at the start. The result is 0 on every path, also
// when the background window cannot be opened.
int main_menu(int listing_flag) {
    WindowHandle background = wn_open(page_no_border, 0, 0, 80, 25, 0x07, 0x07);
    if (background == nullptr) return 0;
    paint_main_screen(background);
    uint16_t border = make_attr(0, 1, 0, 0);
    uint16_t text = make_attr(7, 1, 0, 0);
    register_window();
    if (listing_flag) open_code_window();

    bool exit_flag = false;
    while (!exit_flag) {
        uint16_t code = pick_menu(0, 0, 0, 78, 1, text, border, &main_menus.main_bar, menu_stay_open);
        // A bar that cannot even open would spin here without reading a key: leave instead.
        if (code == menu_escape && main_menus.main_bar.window == nullptr) break;
        switch (code) {
        case bar_file: {
            uint16_t c;
            do {
                // The 3 after the row is the column of File in the bar, and the last number is the
                // count of items; the other two pull-downs follow the same pattern with 51 and 60.
                // Moving a bar item or adding a line means changing these numbers too, and the
                // record's last index.
                c = pick_menu(0, 3, 3, 20, 6, text, border, &main_menus.file_menu, menu_stay_open);
                file_action(c);
            } while (c != menu_escape && c != file_exit);
            if (c == file_exit) {
                exit_flag = true;
                // The bar was picked with menu_stay_open, so its window is still there when the
                // loop ends. It is closed here, and open is cleared so that the record does not
                // claim a window that is gone.
                wn_close(main_menus.main_bar.window);
                main_menus.main_bar.open = 0;
            }
            break;
        }
        case bar_bkpts: list_breakpoints(); break;
        case bar_regs: register_window(); break;
        case bar_config: {
            uint16_t c;
            do {
                c = pick_menu(0, 3, 51, 13, 1, text, border, &main_menus.config_menu, menu_stay_open);
                if (c == config_hardware) hardware_config();
            } while (c != menu_escape);
            break;
        }
        case bar_window: {
            uint16_t c;
            do {
                // Only this pull-down is asked to close after a pick, which clears the way for the
                // window the pick opens. The loop still ends on menu_escape alone.
                c = pick_menu(0, 3, 60, 10, 3, text, border, &main_menus.window_menu, menu_close_after_pick);
                window_action(c);
            } while (c != menu_escape);
            break;
        }
        case bar_help: help_menu(); break;
        default: break;
        }
    }
    wn_close(background);
    return 0;
}

void about_box() {
    uint16_t text = make_attr(7, 0, 0, 0);
    WindowHandle w = wn_open(page_growing, 15, 28, 22, 2, text, 0x07);
    if (w == nullptr) return;
    wn_putsa(w, 0, 1, "VKM Zintu Debugger", text);
    wn_putsa(w, 1, 2, version_string, text);
    // Writes the first three letters of the title again, in the same cells but with another
    // attribute, so it has to come after the full title.
    wn_putsa(w, 0, 1, "VKM", make_attr(4, 7, 0, ui.mono_mode));
    read_key();
    wn_close(w);
}

void dos_shell() {
    uint16_t text = make_attr(7, 0, 0, 0);
    WindowHandle w = wn_open(page_no_border, 0, 0, 80, 25, text, text);
    if (w == nullptr) return;
    wn_locate(w, 23, 0);
    wn_sync(w, 1);
    wn_color(w, make_attr(4, 7, 0, 0), text);
    wn_printf(w, "\nVKM");
    wn_color(w, text, text);
    wn_printf(w, " DOS Shell\n> > > > >>> Enter \"Exit\" to return\n\n");
    // The window's text must be on the screen before the shell takes over, as nothing here draws
    // again until dos_system returns.
    refresh_screen();
    dos_system("command.com");
    wn_close(w);
}

} // namespace zintu
