#include "host/host_machine.h"

#include <cctype>

#include "chip/chip_access.h"
#include "chip/register_table.h"
#include "debug/run_core.h"
#include "platform/hardware.h"

namespace zintu::host_machine {

namespace {

std::string upper(std::string s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

uint8_t read_byte(uint32_t physical) {
    return mem_read_byte(uint16_t(physical >> 4 & 0xF000), uint16_t(physical & 0xFFFF));
}

void write_byte(uint32_t physical, uint8_t value) {
    mem_write_byte(uint16_t(physical >> 4 & 0xF000), uint16_t(physical & 0xFFFF), value);
}

} // namespace

int register_index(const std::string& name) {
    std::string wanted = upper(name);
    for (int k = 0; k < register_count; ++k) {
        std::string mnemonic = register_mnemonics[k];
        mnemonic.erase(mnemonic.find_last_not_of(' ') + 1);
        if (mnemonic == wanted) return k;
    }
    return -1;
}

uint32_t read_register(int index) { return zintu::read_register(index); }
void write_register(int index, uint32_t value) { zintu::write_register(index, value); }

bool in_memory(uint64_t physical, uint64_t length) { return physical <= memory_size && length <= memory_size - physical; }

uint32_t read_value(uint32_t physical, int bytes) {
    uint32_t value = 0;
    for (int k = 0; k < bytes; ++k) value |= uint32_t(read_byte(physical + uint32_t(k))) << (8 * k);
    return value;
}

void write_value(uint32_t physical, uint32_t value, int bytes) {
    for (int k = 0; k < bytes; ++k) write_byte(physical + uint32_t(k), uint8_t(value >> (8 * k)));
}

std::string read_bytes(uint32_t physical, uint32_t length) {
    std::string bytes(length, '\0');
    for (uint32_t k = 0; k < length; ++k) bytes[k] = char(read_byte(physical + k));
    return bytes;
}

void write_bytes(uint32_t physical, const std::string& bytes) {
    for (size_t k = 0; k < bytes.size(); ++k) write_byte(physical + uint32_t(k), uint8_t(bytes[k]));
}

void load_dsp(uint32_t physical) { zintu::load_dsp(physical); }

void resume_at(uint32_t physical) {
    zintu::load_dsp(physical);
    start_chip(RunMode::full_run);
}

} // namespace zintu::host_machine
