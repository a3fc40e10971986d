#pragma once
// A copy of the whole simulated machine at one moment, and the hash that tells two
// moments apart.
//
// The copy holds what the machine's future depends on: RAM (the script image, the
// table area, data), video memory, the DMA controller, the chip's registers and the
// script engine's state (the instruction in progress included), the SCSI bus and every
// target's state, and the simulated time. RAM and video memory are kept in 4 KiB pages;
// a copy made after another shares the pages that did not change, so a run of copies
// holds little more than what the machine wrote. The BIOS ROM never changes and is not
// copied. The blocks of a disk are not in the copy: the history keeps an undo log of
// the blocks written (sim/scsi/disk_undo_log.h).
//
// What is not the machine's stays as it is on a restore: the trace file, the bus
// monitor and its waveform.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace zintu::sim {

class Machine;

class MachineState {
public:
    static constexpr uint32_t page_size = 4096;
    using Page = std::array<uint8_t, page_size>;

    MachineState();
    ~MachineState();
    MachineState(const MachineState&);
    MachineState& operator=(const MachineState&);

    // The machine as it is now; pages equal to those of `previous` are shared with it.
    static MachineState capture(Machine& machine, const MachineState* previous = nullptr);
    // Puts the machine back as it was (memory, chip, engine, DMA, bus, targets, time).
    void restore(Machine& machine) const;

    uint64_t instructions() const;  // the engine's count when it was made
    // Bytes of pages this copy holds that `previous` (the copy made before it) does not.
    std::size_t own_bytes(const MachineState* previous) const;
    std::size_t fixed_bytes() const;  // everything but the pages

private:
    struct Parts;
    std::vector<std::shared_ptr<const Page>> pages_;  // RAM, then video memory
    std::unique_ptr<Parts> parts_;
};

// A hash of everything the machine's future depends on but the time (the clock and
// the times targets mean to come back at): memory, the chip's registers and engine,
// DMA controller, bus, targets and every disk block.
uint64_t machine_state_hash(Machine& machine);

} // namespace zintu::sim
