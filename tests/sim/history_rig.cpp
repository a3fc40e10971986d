/*
 * Drives a simulated machine through its history, doing each register access as a memory access in
 * the card's window followed by a little simulated time. Scripts and data are loaded first, as
 * each load starts the history anew; then load_dsp sets the address, run or step starts the chip,
 * and wait_for_stop polls for the cause.
 */
#include "sim/history_rig.h"

#include <cstring>

namespace zintu::test {

using namespace sim::siop_offset;

namespace {
constexpr uint32_t card_block = 0xD800 * 16 + 0x7E00;
constexpr uint32_t access_cost = 4;
constexpr uint32_t poll_passes = 10'000;
} // namespace

HistoryRig::HistoryRig(sim::MachineSettings settings, sim::MachineHistory::Limits limits)
    : machine(std::move(settings)), history(machine, limits) {
    // Mode 0xC1 picks cascade for the second controller's channel 1, which is channel 5 of the
    // machine.
    history.port_write(0xD6, 0xC1);  // channel 5: cascade
    history.advance(access_cost);
    history.port_write(0xD4, 0x01);  // unmasked
    history.advance(access_cost);
    history.start_new();
}

void HistoryRig::load(uint32_t address, const std::vector<uint32_t>& words) {
    // Words are stored low byte first through a direct pointer, which takes no simulated time.
    uint8_t* at = history.memory_block(address, uint32_t(words.size() * 4));
    for (uint32_t w : words)
        for (int k = 0; k < 4; ++k) *at++ = uint8_t(w >> (8 * k));
    history.start_new();
}

void HistoryRig::load_bytes(uint32_t address, const std::vector<uint8_t>& bytes) {
    std::memcpy(history.memory_block(address, uint32_t(bytes.size())), bytes.data(), bytes.size());
    history.start_new();
}

uint8_t HistoryRig::get(uint8_t offset) {
    uint8_t value = history.mem_read(card_block + offset);
    history.advance(access_cost);
    return value;
}

void HistoryRig::set(uint8_t offset, uint8_t value) {
    history.mem_write(card_block + offset, value);
    history.advance(access_cost);
}

uint32_t HistoryRig::get32(uint8_t offset) {
    uint32_t value = 0;
    for (int k = 3; k >= 0; --k) value = value << 8 | get(uint8_t(offset + k));
    return value;
}

// Sets manual start in DMODE first; without it, writing DSP would already start the script.
void HistoryRig::load_dsp(uint32_t address) {
    set(DMODE, uint8_t(get(DMODE) | 0x01));
    for (int k = 0; k < 4; ++k) set(uint8_t(DSP + k), uint8_t(address >> (8 * k)));
}

void HistoryRig::run() {
    history.mark_start();
    set(DCNTL, 0x10);
    set(DCNTL, 0x00);
    set(DCNTL, 0x04);
}

// Start (0x04) is cleared and single step (0x10) set before start is raised again; the other DCNTL
// bits stay.
void HistoryRig::step() {
    history.mark_start();
    set(DCNTL, uint8_t((get(DCNTL) | 0x10) & 0xFB));
    set(DCNTL, uint8_t(get(DCNTL) | 0x14));
}

// Returns DSTAT for a DMA stop (INT gives 0x84), 0x100 plus SSTAT0 for a SCSI stop, or 0xFFFF when
// the polls run out.
int HistoryRig::wait_for_stop(int limit) {
    for (int poll = 0; poll < limit; ++poll) {
        if (get(ISTAT) & 0x03) {
            // ISTAT is read before the other two, because reading those clears the causes it
            // shows.
            uint8_t istat = get(ISTAT);
            uint8_t dstat = get(DSTAT);
            uint8_t sstat0 = get(SSTAT0);
            return istat & 0x01 ? dstat : 0x100 | sstat0;
        }
        history.advance(poll_passes);
    }
    return 0xFFFF;
}

// Leaves out DSTAT and SSTAT0, whose reading would clear a pending cause.
std::vector<uint32_t> HistoryRig::registers() {
    std::vector<uint32_t> values;
    for (uint8_t offset : {SCNTL0, SCNTL1, SDID, SCID, SXFER, SODL, SOCL, SFBR, SIDL, SBDL, SBCL, SSTAT1, SSTAT2,
                           CTEST8, DFIFO, DMODE, DCNTL, DWT})
        values.push_back(get(offset));
    for (uint8_t offset : {SRTCHA, TEMP, DBC, DNAD, DSP, DSPS, SRTCHB}) values.push_back(get32(offset));
    return values;
}

} // namespace zintu::test
