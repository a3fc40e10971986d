#pragma once
// 32-bit words as the chip and the PC keep them in memory: least significant byte first.
#include <cstdint>

namespace zintu {

inline void put_le32(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = uint8_t(value >> (8 * i));
}

inline uint32_t get_le32(const uint8_t* at) {
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

} // namespace zintu
