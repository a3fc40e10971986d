#pragma once
// Text windows on the 80x25 screen: double-line frames, titles, colours, a cursor of
// their own, and save and restore of what they cover. Windows may close in any order;
// output to a covered window first brings it to the top.
#include <cstdint>
#include <vector>

namespace zintu {

// Page numbers given to wn_open: the video page, plus one of these.
constexpr int page_no_border = 1000;
constexpr int page_growing = 800;

struct Window {
    // Read and set directly by the dialogs.
    int page = 0;         // video page
    uint8_t attr = 0x07;  // text attribute of later output
    bool sync = false;    // the hardware cursor follows the window's cursor

    uint8_t border_attr = 0x07;
    bool border = false;
    bool wrap = true;
    int row = 0, col = 0;         // screen position of the top left cell (of the frame)
    int width = 0, height = 0;    // inside
    int cur_row = 0, cur_col = 0; // the window's cursor, inside
    int saved_cursor_row = 0, saved_cursor_col = 0;
    std::vector<uint16_t> under;  // what the window covers, frame included, row by row
};
using WindowHandle = Window*;

WindowHandle wn_open(int page, int row, int col, int width, int height, int attr, int border_attr);
void wn_close(WindowHandle w);
void wn_puts(WindowHandle w, int row, int col, const char* text);
void wn_putsa(WindowHandle w, int row, int col, const char* text, int attr);
void wn_putc(WindowHandle w, int row, int col, int character);
void wn_putca(WindowHandle w, int row, int col, int character, int attr);
void wn_printf(WindowHandle w, const char* format, ...) __attribute__((format(printf, 2, 3)));
void wn_locate(WindowHandle w, int row, int col);
void wn_clr(WindowHandle w);
void wn_color(WindowHandle w, int attr, int border_attr);
void wn_wrap(WindowHandle w, int flag);
void wn_sync(WindowHandle w, int flag);
void wn_title(WindowHandle w, const char* text);
int wn_activate(WindowHandle w);

int wn_init();
void wn_exit();
void wn_retrace(int flag);

// Shows 1 to 80 characters at the bottom row in reverse video until a key is pressed.
void wn_helpline(const char* text);

// True while w is an open window.
bool wn_is_open(WindowHandle w);

} // namespace zintu
