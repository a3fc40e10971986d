#pragma once
#include <cstdint>

namespace zintu {

// A text attribute from a background, a foreground, extra bits and an emphasis; in
// monochrome only the emphasis counts (reverse video when nonzero, else normal).
uint16_t make_attr(int background, int foreground, int extra, int emphasis);

} // namespace zintu
