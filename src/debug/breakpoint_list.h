#pragma once
// The Bkpts menu's list of the lines that hold breakpoints.

namespace zintu {

// Shows the lines that hold breakpoints, in slot order, and waits for a key.
void list_breakpoints();

} // namespace zintu
