#pragma once
// Where a fault sweep strikes: the fault-free run's bus events, recorded per target (each
// selection, the command it carried and the phases that followed with their byte
// counts), and from them one point for each fault kind at each place it can strike.
// A point is a fault a bus description could schedule: keyed on the target's Nth
// selection and, for the phase faults, the first entry of a phase from then on.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/scsi/bus_monitor.h"
#include "sim/scsi/target_setup.h"

namespace zintu {

struct PhaseSeen {
    sim::ScsiPhase phase = sim::ScsiPhase::data_out;
    size_t bytes = 0;
};

// One selection of a target and what it went through until its next selection.
struct CommandSeen {
    int target = 0;
    uint32_t number = 0;  // the target's Nth selection, as a fault's at_command counts it
    bool answered = true;
    std::vector<uint8_t> cdb;
    std::vector<PhaseSeen> phases;  // as entered, its reselections' too
};

// Listens to the bus of the fault-free run for the targets at `ids` (their ID bits).
class BusRecorder final : public sim::BusMonitor {
public:
    explicit BusRecorder(uint8_t ids) : ids_(ids) { current_.fill(-1); }
    void event(uint64_t time, const sim::BusEvent& event) override;
    const std::vector<CommandSeen>& commands() const { return commands_; }

private:
    CommandSeen* current(int target);

    uint8_t ids_;
    std::vector<CommandSeen> commands_;
    std::array<uint32_t, 8> selections_{};
    std::array<int, 8> current_{};  // index into commands_ of each target's latest selection
};

struct SweepPoint {
    sim::FaultKind kind = sim::FaultKind::busy;
    int target = 0;
    uint32_t command = 1;
    std::optional<sim::ScsiPhase> phase;   // the phase faults
    uint64_t first_lba = 0, last_lba = 0;  // the blocks the command moves (medium error)
    std::string where;  // "ID 0 command 1 READ(10) blocks 0-7, DATA_IN (2048 bytes)"
};

// The kinds by the names a bus description's faults take ("busy", "no-answer", ...).
const char* fault_kind_name(sim::FaultKind kind);
const std::vector<sim::FaultKind>& all_fault_kinds();
// A comma-separated list of names; false, with why, for a name that is none.
bool parse_fault_kinds(const std::string& text, std::vector<sim::FaultKind>& kinds, std::string& why);
// "DATA_IN", as a bus description names the phase.
const char* sweep_phase_name(sim::ScsiPhase phase);

// Every point of the record for these kinds, in a fixed order: the commands as they
// came, and at each the selection faults, the phase faults in each phase (in the order
// first entered), the block faults.
std::vector<SweepPoint> sweep_points(const std::vector<CommandSeen>& commands, const std::vector<sim::FaultKind>& kinds);

// The fault a point adds to its target's setup.
sim::FaultSetup fault_at(const SweepPoint& point);

// A CI job's part of a sweep: runs whose index (from 0) leaves `index - 1` over when
// divided by `count`.
struct Shard {
    unsigned index = 1, count = 1;  // index from 1 to count
    bool takes(size_t run) const { return run % count == index - 1; }
};
// "K/N"; false, with why, when it is not one.
bool parse_shard(const std::string& text, Shard& shard, std::string& why);

} // namespace zintu
