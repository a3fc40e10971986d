#pragma once
// A simulated PC with its history in front, reached the way the debugger reaches it:
// every register access through the history's bus (each followed by the time an access
// takes), the chip started as the run keys start it and waited for as the stop
// analysis polls, and a script written into the image through a pointer, as the
// listing loader does, after which the history starts anew.
#include <cstdint>
#include <string>
#include <vector>

#include "sim/machine/machine.h"
#include "sim/machine/machine_history.h"
#include "sim/engine/siop.h"

namespace zintu::test {

class HistoryRig {
public:
    explicit HistoryRig(sim::MachineSettings settings = {}, sim::MachineHistory::Limits limits = {});

    // Words into the script image through a pointer, then a new history.
    void load(uint32_t address, const std::vector<uint32_t>& words);
    void load_bytes(uint32_t address, const std::vector<uint8_t>& bytes);

    uint8_t get(uint8_t offset);
    void set(uint8_t offset, uint8_t value);
    uint32_t get32(uint8_t offset);

    // D: manual start and DSP; then a start key's writes, the start marked first.
    void load_dsp(uint32_t address);
    void run();   // R
    void step();  // S
    // Polls ISTAT as the stop analysis does; then reads DSTAT and SSTAT0 (clearing
    // them). Gives DSTAT, or 0x100 | SSTAT0 for a SCSI stop, or 0xFFFF for none within
    // `limit` polls.
    int wait_for_stop(int limit = 100'000);

    // Registers a debugger shows, read through the card (side effects and all).
    std::vector<uint32_t> registers();

    sim::Machine machine;
    sim::MachineHistory history;
};

// Script words.
namespace script {
constexpr uint32_t add_to_register(uint8_t reg, uint8_t data) { return 0x7E000000u | uint32_t(reg) << 16 | uint32_t(data) << 8; }
constexpr uint32_t register_to_sfbr(uint8_t reg) { return 0x72000000u | uint32_t(reg) << 16; }  // SFBR := reg | 0
constexpr uint32_t jump_if_not_data(uint8_t data) { return 0x80040000u | data; }
constexpr uint32_t interrupt = 0x98080000;
constexpr uint32_t clear_ack = 0x60000040, wait_disconnect = 0x48000000, wait_reselect = 0x50000000;
constexpr uint32_t select_atn(uint8_t id_mask) { return 0x41000000u | uint32_t(id_mask) << 16; }
constexpr uint32_t move_when(uint8_t phase, uint32_t count) { return 0x08000000u | uint32_t(phase) << 24 | count; }
constexpr uint8_t data_out = 0, data_in = 1, command = 2, status = 3, msg_out = 6, msg_in = 7;
} // namespace script

} // namespace zintu::test
