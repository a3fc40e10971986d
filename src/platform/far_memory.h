#pragma once
// Far addresses (segment and offset) into the program's own conventional memory.
#include <cstdint>

namespace zintu {

// The 20-bit address a segment and offset name: segment times 16 plus offset.
constexpr uint32_t physical_address(uint16_t segment, uint16_t offset) { return uint32_t(segment) * 16u + offset; }

struct FarPtr {
    uint16_t segment = 0;
    uint16_t offset = 0;

    uint32_t physical() const { return physical_address(segment, offset); }
    bool is_null() const { return segment == 0 && offset == 0; }
    friend bool operator==(const FarPtr&, const FarPtr&) = default;
};

// The size bytes at p, or null when they are not plain memory of the program's.
uint8_t* far_bytes(FarPtr p, uint32_t size);

} // namespace zintu
