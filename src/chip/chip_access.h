#pragma once
// Reading and writing the chip's registers by index, through memory or I/O ports.
#include <cstdint>

namespace zintu {

constexpr uint16_t register_block_offset = 0x7E00;

// Told of every register read, with the register's index and the value read: how the
// register window shows each value the moment it is read.
using RegisterReadObserver = void (*)(int index, uint32_t value);

struct ChipState {
    uint16_t chip_base = 0xD800;     // segment when memory-mapped, base port when I/O-mapped
    uint8_t chip_mem_mapped = 1;
    RegisterReadObserver read_observer = nullptr;
};

extern ChipState chip;

// Writes the register's width low bytes of value, lowest address first.
void write_register(int index, uint32_t value);
// Reads the register, highest address first; keeps its low byte in last_low_byte and
// tells the read observer.
uint32_t read_register(int index);
// The one observer of register reads (null for none); it replaces the one before.
void set_register_read_observer(RegisterReadObserver observer);
// Reads all 40 registers in the fixed order (SCNTL0 first, CTEST3 last); returns the
// value of the last one.
uint32_t read_all_registers();

} // namespace zintu
