#pragma once
#include <cstdint>

namespace zintu {

// A text attribute from a background, a foreground, extra bits and an emphasis; in
// monochrome only the emphasis counts (reverse video when nonzero, else normal).
uint16_t make_attr(int background, int foreground, int extra, int emphasis);

// The message boxes' two colours: light red on black for what went wrong or asks to
// be sure, light green on black for a report.
uint16_t error_colour();
uint16_t report_colour();

} // namespace zintu
