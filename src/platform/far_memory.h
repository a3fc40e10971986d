#pragma once
// Far addresses (segment and offset) into the program's own conventional memory.
#include <cstdint>

namespace zintu {

struct FarPtr {
    uint16_t segment = 0;
    uint16_t offset = 0;

    uint32_t physical() const { return uint32_t(segment) * 16u + offset; }
    bool is_null() const { return segment == 0 && offset == 0; }
    friend bool operator==(const FarPtr&, const FarPtr&) = default;
};

// The size bytes at p, or null when they are not plain memory of the program's.
uint8_t* far_bytes(FarPtr p, uint32_t size);

} // namespace zintu
