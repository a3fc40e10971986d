#pragma once
// The value of a hexadecimal digit, as every reader of typed or listed numbers needs it.
#include <array>
#include <cstddef>
#include <cstdint>

namespace zintu {

// Hexadecimal digit values (either case), -1 for any other character.
inline constexpr std::array<int8_t, 256> hex_digit_values = [] {
    std::array<int8_t, 256> values{};
    for (int c = 0; c < 256; ++c)
        values[std::size_t(c)] = int8_t(c >= '0' && c <= '9'   ? c - '0'
                                   : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                   : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                          : -1);
    return values;
}();

inline int hex_digit(char c) { return hex_digit_values[static_cast<unsigned char>(c)]; }

} // namespace zintu
