#pragma once
// What the terminal type ($TERM) can do, asked before the terminal is taken.

namespace zintu {

// Whether the terminal type can place the cursor anywhere: a screen of 80 x 25 cells
// cannot be drawn on one that can only write line after line. False for a type the
// terminal database does not know.
bool terminal_can_address_cells(int fd);

} // namespace zintu
