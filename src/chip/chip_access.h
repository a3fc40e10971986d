#pragma once
// Reading and writing the chip's registers by index, through memory or I/O ports.
#include <cstdint>

#include "screen/window.h"

namespace zintu {

constexpr uint16_t register_block_offset = 0x7E00;

struct ChipState {
    uint16_t chip_base = 0xD800;     // segment when memory-mapped, base port when I/O-mapped
    uint8_t chip_mem_mapped = 1;
    WindowHandle reg_window = nullptr;  // the register window once it is open
};

extern ChipState chip;

// Writes the register's width low bytes of value, lowest address first.
void write_register(int index, uint32_t value);
// Reads the register, highest address first; keeps its low byte in last_low_byte and
// shows the value in the register window when that is open.
uint32_t read_register(int index);
// Reads all 40 registers in the fixed order (SCNTL0 first, CTEST3 last); returns the
// value of the last one.
uint32_t read_all_registers();

} // namespace zintu
