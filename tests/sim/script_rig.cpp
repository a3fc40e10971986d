/*
 * Drives a simulated PC for tests: it fills RAM with script words, reaches the card's registers
 * through memory or ports, and starts and advances the chip. get() and set() are where the chosen
 * path matters; the 32-bit forms, start(), run_stepwise() and abort() are built on them. Simulated
 * time is handed out through machine.advance(), which run() and run_to_stop() call after a script
 * has been started.
 */
#include "sim/script_rig.h"

#include <algorithm>

namespace zintu::test {

namespace {
// 0xD8000 + 0x7E00 = 0xDFE00. Both addresses are fixed, so settings passed to the constructor must
// leave the card at segment D800 and port 300.
constexpr uint32_t card_block = 0xD800 * 16 + 0x7E00;
constexpr uint16_t card_port = 0x300;
constexpr uint16_t dma2_mode = 0xD6, dma2_single_mask = 0xD4;
} // namespace

const char* path_name(Path path) { return path == Path::memory ? "memory" : "ports"; }

ScriptRig::ScriptRig(Path path, sim::MachineSettings settings) : machine(std::move(settings)), path_(path) {
    grant_bus();
}

void ScriptRig::grant_bus() {
    machine.port_write(dma2_mode, 0xC1);        // channel 5: cascade mode
    machine.port_write(dma2_single_mask, 0x01); // channel 5: unmasked
}

void ScriptRig::deny_bus() { machine.port_write(dma2_single_mask, 0x05); }

uint32_t ScriptRig::words(uint32_t address, std::initializer_list<uint32_t> list) {
    return words(address, std::vector<uint32_t>(list));
}

uint32_t ScriptRig::words(uint32_t address, const std::vector<uint32_t>& list) {
    for (uint32_t w : list) {
        // 0x12345678 goes out as 78 56 34 12.
        for (int k = 0; k < 4; ++k) machine.mem_write(address + k, uint8_t(w >> (8 * k)));
        address += 4;
    }
    return address;
}

void ScriptRig::bytes(uint32_t address, const std::vector<uint8_t>& list) {
    for (uint8_t b : list) machine.mem_write(address++, b);
}

std::vector<uint8_t> ScriptRig::memory(uint32_t address, uint32_t size) {
    std::vector<uint8_t> out;
    for (uint32_t k = 0; k < size; ++k) out.push_back(machine.mem_read(address + k));
    return out;
}

uint32_t ScriptRig::word(uint32_t address) {
    uint32_t v = 0;
    for (int k = 3; k >= 0; --k) v = v << 8 | machine.mem_read(address + k);
    return v;
}

uint8_t ScriptRig::get(uint8_t offset) {
    return path_ == Path::memory ? machine.mem_read(card_block + offset)
                                 : machine.port_read(uint16_t(card_port + offset));
}

void ScriptRig::set(uint8_t offset, uint8_t value) {
    if (path_ == Path::memory) machine.mem_write(card_block + offset, value);
    else machine.port_write(uint16_t(card_port + offset), value);
}

uint32_t ScriptRig::get32(uint8_t offset) {
    uint32_t v = 0;
    for (int k = 3; k >= 0; --k) v = v << 8 | get(uint8_t(offset + k));
    return v;
}

void ScriptRig::set32(uint8_t offset, uint32_t value) {
    for (int k = 0; k < 4; ++k) set(uint8_t(offset + k), uint8_t(value >> (8 * k)));
}

void ScriptRig::start(uint32_t address, bool single_step) {
    set(DMODE, 0x01);
    // Manual start is set first, so that writing DSP does not itself start the chip; the start bit
    // in DCNTL then does.
    set32(DSP, address);
    set(DCNTL, single_step ? 0x14 : 0x04);
}

void ScriptRig::run(uint64_t units, uint32_t slice) {
    // A slice is 32 bits wide, so a larger whole is handed over in several calls.
    if (slice == 0) slice = uint32_t(std::min<uint64_t>(units, 0xFFFFFFFF));
    while (units > 0) {
        uint32_t now = uint32_t(std::min<uint64_t>(units, slice));
        machine.advance(now);
        units -= now;
    }
}

bool ScriptRig::run_to_stop(uint64_t limit, uint32_t slice) {
    for (uint64_t spent = 0; spent < limit && running(); spent += slice) machine.advance(slice);
    return !running();
}

uint8_t ScriptRig::run_stepwise(uint32_t address, int limit) {
    for (int k = 0; k < limit; ++k) {
        start(address, true);
        run(1000);
        uint8_t dstat = get(DSTAT);
        // 0x88 is a plain step. Any other value ends the walk: 0x8C would return 0x84.
        if (dstat != 0x88) return uint8_t(dstat & ~0x08);
        address = get32(DSP);
    }
    return 0;
}

void ScriptRig::abort() {
    set(ISTAT, 0x80);
    set(ISTAT, 0x00);
}

} // namespace zintu::test
