#pragma once
// The PC's text attribute (blink 0x80, background 0x70, foreground 0x0F) in the terms
// of a curses terminal: colours, bold, blink, reverse.
#include <cstdint>

namespace zintu {

// The colours a terminal gives the program to work with.
enum class TerminalPalette {
    none,     // monochrome: reverse where the ground is lighter than the text, bold for bright text
    eight,    // eight colours: bold for bright foregrounds
    sixteen,  // sixteen or more: the real bright colours
};

struct TerminalLook {
    int foreground = 7;  // curses colour numbers; -1 with TerminalPalette::none
    int background = 0;
    bool bold = false;
    bool blink = false;
    bool reverse = false;
};

// The curses colour of a PC colour 0-7 (the PC has red and blue the other way round).
int curses_color(int pc_color);

TerminalLook terminal_look(uint8_t attribute, TerminalPalette palette, bool terminal_blinks);

// Colour pair numbers: light grey on black, the PC's plain text, is pair 0 (the
// terminal's default colours are set to it), every other combination has its own.
int color_pair_count(TerminalPalette palette);  // pairs needed, pair 0 included
int color_pair_of(const TerminalLook& look, TerminalPalette palette);

} // namespace zintu
