#pragma once
// The 8 bits of a single-byte register listed with their words, as the value editor
// and the stop messages show them.
#include <cstdint>
#include <vector>

#include "screen/window.h"
#include "ui/message_box.h"

namespace zintu {

// Where each bit's line break goes: before it (the list follows text on the same
// line) or after it (the list starts on a line of its own).
enum class BitLineBreak { before, after };

// From the window's cursor, bit 7 first: each bit as " v " in value_attr, then
// " = (b) words" in the window's own attribute. A register index that has no bit
// words (the wide registers) lists nothing. The window's attributes are as before.
void print_bit_list(WindowHandle w, int register_index, uint8_t value, int value_attr, BitLineBreak line_break);

// The same list as lines for a message box, bit 7 first: " v " in value_attr, then
// " = (b) words" in the box's attribute. None for a register without bit words.
std::vector<BoxLine> bit_lines(int register_index, uint8_t value, int value_attr);

} // namespace zintu
