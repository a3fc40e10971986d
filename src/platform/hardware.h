#pragma once
// The four hardware primitives: the only way the debugger touches PC hardware. Each
// call is exactly one byte-wide access, performed at once and in call order.
#include <cstdint>

namespace zintu {

uint8_t port_read_byte(uint16_t port);
void port_write_byte(uint16_t port, uint8_t value);
uint8_t mem_read_byte(uint16_t segment, uint16_t offset);
void mem_write_byte(uint16_t segment, uint16_t offset, uint8_t value);

// Simulated time one busy-loop pass of the program costs ("count an empty loop N times").
void spend_loop_passes(uint32_t passes);
// The same units of real time spent waiting for a key (Bus::wait_for_key).
void spend_key_wait(uint32_t passes);

} // namespace zintu
