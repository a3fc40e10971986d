#include "ui/pick_menu.h"

#include "platform/keys.h"
#include "screen/video.h"

namespace zintu {

namespace {

// Rows of the first column: the leading items whose row equals their place in the list.
int column_height(const MenuItem* items) {
    int n = 0;
    while (items[n].row != menu_end.row && items[n].row == n) ++n;
    return n > 0 ? n : 1;
}

void draw_item(const MenuRecord& menu, int i, uint8_t attr) {
    const MenuItem& item = menu.items[i];
    wn_putsa(menu.window, item.row, item.col, item.text, attr);
}

// Opens the menu's window and writes its items; false when the window failed.
bool open_menu(int page, int row, int col, int width, int height, uint8_t attr, int border_attr,
               MenuRecord& menu) {
    menu.current = -1;
    WindowHandle w = wn_open(page, row, col, width, height, attr, border_attr);
    if (menu.on_open != nullptr) menu.on_open(w);
    menu.window = w;  // null tells the caller the menu could not be shown at all
    if (w == nullptr) return false;
    wn_sync(w, 0);
    menu.open = 1;
    for (int i = 0; menu.items[i].row != menu_end.row; ++i) draw_item(menu, i, attr);
    return true;
}

void close_menu(MenuRecord& menu) {
    wn_close(menu.window);
    menu.open = 0;
}

int hotkey_match(const MenuRecord& menu, uint8_t scan_code) {
    for (int j = menu.first; j <= menu.last; ++j)
        if (menu.items[j].hotkey != 0 && menu.items[j].hotkey == scan_code) return j;
    return -1;
}

bool is_moving_key(uint8_t s) {
    return s == scan::f || s == scan::slash || s == scan::left || s == scan::right || s == scan::space ||
           s == scan::del || s == scan::backspace;
}

// Moves i for a key and wraps it, as a bar, a list or a grid of columns of n rows.
int move(int i, uint8_t s, int n, int first, int last) {
    if (s == scan::right) i += n;
    else if (s == scan::left) i -= n;
    else if (s == scan::space) i += 1;
    else if (s == scan::backspace || s == scan::del) i -= 1;
    if (i < first) i = i + last - (last % n) + n;
    if (i > last) i = s == scan::left ? i - n : i % n;
    return i;
}

} // namespace

uint8_t highlight_attr(uint8_t a) { return uint8_t((a & 0x88) | ((a >> 4) & 0x07) | ((a << 4) & 0x70)); }

uint16_t pick_menu(int page, int row, int col, int width, int height, int attr, int border_attr,
                   MenuRecord* menu, int mode) {
    int n = column_height(menu->items);
    uint8_t text_attr = uint8_t(attr);
    if (!menu->open) {
        if (!open_menu(page, row, col, width, height, text_attr, border_attr, *menu)) return menu_escape;
        if (mode == menu_resident) return menu_escape;
    }
    int i = menu->current;
    if (i < menu->first || i > menu->last) i = menu->first;
    for (;;) {
        draw_item(*menu, i, highlight_attr(text_attr));
        uint8_t s = scan_code_of(read_key());
        if (s == scan::esc) {
            draw_item(*menu, i, text_attr);
            if (mode != menu_resident) close_menu(*menu);
            return menu_escape;
        }
        int hot = mode != menu_resident ? hotkey_match(*menu, s) : -1;
        if (hot >= 0) {
            draw_item(*menu, i, text_attr);
            i = hot;
        }
        if (hot >= 0 || s == scan::enter) {
            if (mode == menu_close_after_pick) close_menu(*menu);
            menu->current = int16_t(i);
            return menu->items[i].code;
        }
        if (s == scan::down) s = scan::space;
        if (s == scan::up) s = scan::backspace;
        if (!is_moving_key(s)) continue;
        draw_item(*menu, i, text_attr);
        if (menu->on_key != nullptr) i = menu->on_key(s, i);
        i = move(i, s, n, menu->first, menu->last);
    }
}

} // namespace zintu
