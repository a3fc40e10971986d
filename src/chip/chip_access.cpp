#include "chip/chip_access.h"

#include <cstddef>

#include "chip/register_table.h"
#include "platform/hardware.h"

namespace zintu {

ChipState chip;

namespace {

constexpr uint8_t parity_checking = 0x08;  // SCNTL0 bit 3

// Byte k of the register at chip offset o: one primitive access, memory or port.
uint8_t read_chip_byte(uint8_t o, int k) {
    if (chip.chip_mem_mapped == 1) return mem_read_byte(chip.chip_base, uint16_t(register_block_offset + o + k));
    return port_read_byte(uint16_t(chip.chip_base + o + k));
}

void write_chip_byte(uint8_t o, int k, uint8_t b) {
    if (chip.chip_mem_mapped == 1) mem_write_byte(chip.chip_base, uint16_t(register_block_offset + o + k), b);
    else port_write_byte(uint16_t(chip.chip_base + o + k), b);
}

} // namespace

void write_register(int index, uint32_t value) {
    const RegisterDef& r = register_table[size_t(index)];
    for (int k = 0; k < r.width; ++k) write_chip_byte(r.chip_offset, k, uint8_t(value >> (8 * k)));
}

uint32_t read_register(int index) {
    RegisterDef& r = register_table[size_t(index)];
    uint32_t value = 0;
    for (int k = r.width - 1; k >= 0; --k) value |= uint32_t(read_chip_byte(r.chip_offset, k)) << (8 * k);
    if (chip.read_observer != nullptr) chip.read_observer(index, value);
    r.last_low_byte = uint8_t(value);
    return value;
}

void set_register_read_observer(RegisterReadObserver observer) { chip.read_observer = observer; }

uint32_t read_all_registers() {
    uint8_t s = uint8_t(read_register(reg::SCNTL0));
    for (int index = 0; index <= 2; ++index) read_register(index);
    for (int index = 4; index < register_count; ++index) {
        if (index != reg::SBDL) {
            read_register(index);
            continue;
        }
        // SBDL is read with parity checking off, so that whatever the data lines hold
        // cannot raise a parity error.
        write_register(reg::SCNTL0, s & uint8_t(~parity_checking));
        read_register(reg::SBDL);
        write_register(reg::SCNTL0, s);
    }
    return read_register(reg::CTEST3);  // last: reading it takes a byte out of the SCSI FIFO
}

} // namespace zintu
