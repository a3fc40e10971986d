#pragma once
#include <cstdint>

namespace zintu {

// Shows text in a popup and waits for a key; with a register index (DSTAT 15, SSTAT0 29)
// it also lists that register's 8 bits with their values and descriptions. Returns the
// key's scan code, or 0 when the box could not be opened.
uint8_t message_box(const char* text, int attr, uint8_t register_index);

} // namespace zintu
