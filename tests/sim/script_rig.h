#pragma once
// A simulated PC whose card may master the bus, scripts written into its RAM word by
// word, and the chip started and run through the card's registers as the program
// reaches them (memory window or ports).
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "sim/machine/machine.h"
#include "sim/engine/siop.h"

namespace zintu::test {

using namespace sim::siop_offset;

// The card through the PC's bus, by its memory window or by its ports.
enum class Path { memory, ports };
const char* path_name(Path path);

// Where the tests put their scripts and data.
constexpr uint32_t script_base = 0x20000;
constexpr uint32_t data_base = 0x21000;

class ScriptRig {
public:
    explicit ScriptRig(Path path = Path::memory, sim::MachineSettings settings = {});

    // Channel 5 to cascade mode and unmasked: the card may master the bus.
    void grant_bus();
    void deny_bus();  // masks the channel again

    // Words into memory, least significant byte first; returns the address after them.
    uint32_t words(uint32_t address, std::initializer_list<uint32_t> list);
    uint32_t words(uint32_t address, const std::vector<uint32_t>& list);
    void bytes(uint32_t address, const std::vector<uint8_t>& list);
    std::vector<uint8_t> memory(uint32_t address, uint32_t size);
    uint32_t word(uint32_t address);

    uint8_t get(uint8_t offset);
    void set(uint8_t offset, uint8_t value);
    uint32_t get32(uint8_t offset);  // four register bytes read through the card
    void set32(uint8_t offset, uint32_t value);

    // DSP := address with manual start, then DCNTL's start bit (single-step mode too
    // when asked).
    void start(uint32_t address, bool single_step = false);
    // Hands the chip this much time in slices of `slice` units (the whole at once by
    // default).
    void run(uint64_t units = 2'000'000, uint32_t slice = 0);
    // Runs until the chip stops, at most `limit` units; true when it stopped.
    bool run_to_stop(uint64_t limit = 10'000'000, uint32_t slice = 100'000);
    // Single-steps from `address` until a stop is more than a plain step, at most
    // `limit` steps; gives that stop's DSTAT without the step bit (0 when none came).
    uint8_t run_stepwise(uint32_t address, int limit = 100);
    // Writes ISTAT 0x80 then 0x00, as the debugger aborts.
    void abort();

    bool running() { return machine.siop().running(); }

    sim::Machine machine;

private:
    Path path_;
};

} // namespace zintu::test

namespace zintu::test::words {

// Instruction words as the script compiler lays them out, for scripts built in tests.
constexpr uint8_t data_out = 0, data_in = 1, command = 2, status = 3, msg_out = 6, msg_in = 7;
constexpr uint32_t move_when(uint8_t phase, uint32_t count) { return 0x08000000u | uint32_t(phase) << 24 | count; }
constexpr uint32_t move_table_when(uint8_t phase) { return 0x18000000u | uint32_t(phase) << 24; }
constexpr uint32_t move_indirect_when(uint8_t phase, uint32_t count) { return 0x28000000u | uint32_t(phase) << 24 | count; }
constexpr uint32_t select_atn(uint8_t id_mask) { return 0x41000000u | uint32_t(id_mask) << 16; }
constexpr uint32_t select(uint8_t id_mask) { return 0x40000000u | uint32_t(id_mask) << 16; }
constexpr uint32_t select_atn_table(uint32_t offset) { return 0x43000000u | (offset & 0xFFFFFF); }
constexpr uint32_t wait_disconnect = 0x48000000, wait_reselect = 0x50000000;
constexpr uint32_t set_atn = 0x58000008, clear_atn = 0x60000008, set_ack = 0x58000040, clear_ack = 0x60000040;
constexpr uint32_t set_target = 0x58000200, clear_target = 0x60000200;
constexpr uint32_t jump = 0x80080000, int_always = 0x98080000;
constexpr uint32_t jump_when_phase(uint8_t phase) { return 0x800B0000u | uint32_t(phase) << 24; }
constexpr uint32_t jump_if_not_phase(uint8_t phase) { return 0x80020000u | uint32_t(phase) << 24; }
constexpr uint32_t int_if_not_data(uint8_t data) { return 0x98040000u | data; }
constexpr uint32_t memory_move(uint32_t count) { return 0xC0000000u | count; }

} // namespace zintu::test::words
