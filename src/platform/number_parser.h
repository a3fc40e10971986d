#pragma once
#include <cstdint>

namespace zintu {

// The number that begins a text: "?" is 63; an optional "-"; then "0x" hexadecimal,
// "0b" binary, a leading "0" octal, else decimal. Text without a number gives 0.
int32_t parse_number(const char* text);

} // namespace zintu
