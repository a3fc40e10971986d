#include "platform/terminal_colors.h"

namespace zintu {

namespace {

constexpr int pc_to_curses[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr int plain_index = 7;  // light grey on black

int foreground_count(TerminalPalette palette) { return palette == TerminalPalette::sixteen ? 16 : 8; }

// How light each PC colour looks (0-255), for telling which of a pair is the lighter on
// a terminal without colours.
constexpr int lightness[16] = {0, 19, 100, 119, 51, 70, 101, 170, 85, 104, 185, 204, 136, 155, 236, 255};

} // namespace

int curses_color(int pc_color) { return pc_to_curses[pc_color & 7]; }

TerminalLook terminal_look(uint8_t attribute, TerminalPalette palette, bool terminal_blinks) {
    int fg = attribute & 0x0F;
    int bg = (attribute >> 4) & 0x07;
    bool bright = fg >= 8;
    TerminalLook look;
    look.blink = (attribute & 0x80) != 0 && terminal_blinks;
    switch (palette) {
    case TerminalPalette::none:
        look.foreground = look.background = -1;
        // Dark text on a light ground shows reversed; a highlight that is light text on a
        // dark ground then stays apart from the text around it.
        look.reverse = bg != 0 && lightness[bg] > lightness[fg];
        look.bold = bright;
        break;
    case TerminalPalette::eight:
        look.foreground = curses_color(fg);
        look.background = curses_color(bg);
        look.bold = bright;
        break;
    case TerminalPalette::sixteen:
        look.foreground = curses_color(fg) + (bright ? 8 : 0);
        look.background = curses_color(bg);
        break;
    }
    return look;
}

int color_pair_count(TerminalPalette palette) {
    return palette == TerminalPalette::none ? 1 : 8 * foreground_count(palette);
}

int color_pair_of(const TerminalLook& look, TerminalPalette palette) {
    if (palette == TerminalPalette::none) return 0;
    int index = look.background * foreground_count(palette) + look.foreground;
    // Pair 0 is fixed to the default colours, so plain text and black on black trade places.
    if (index == plain_index) return 0;
    if (index == 0) return plain_index;
    return index;
}

} // namespace zintu
