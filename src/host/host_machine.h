#pragma once
// The one way a host acts on the machine: the chip's registers by name and PC memory
// by physical address, through chip access and the hardware primitives only, so every
// action is an input the machine's history logs (going back undoes it like any other).
#include <cstdint>
#include <string>
#include <vector>

namespace zintu::host_machine {

// The PC memory a host reaches: the first MiB.
constexpr uint32_t memory_size = 0x100000;

// A register by its name (any case): its index, or -1.
int register_index(const std::string& name);
uint32_t read_register(int index);
void write_register(int index, uint32_t value);

// Whether `length` bytes from `physical` lie in the memory a host reaches.
bool in_memory(uint64_t physical, uint64_t length);
// Little-endian values of 1, 2 or 4 bytes, and byte strings.
uint32_t read_value(uint32_t physical, int bytes);
void write_value(uint32_t physical, uint32_t value, int bytes);
std::string read_bytes(uint32_t physical, uint32_t length);
void write_bytes(uint32_t physical, const std::string& bytes);

// DSP := the address in manual start mode, then the chip started at full speed: a
// resume. Only loading DSP is what the debugger does (its start keys start the chip).
void load_dsp(uint32_t physical);
void resume_at(uint32_t physical);

} // namespace zintu::host_machine
