#pragma once
// The one place that reaches into the machine's parts to copy their state whole and to
// put it back: what a snapshot (sim/machine/machine_state.h) and its hash are made of. Each part
// names this struct a friend. The chip, its engine and the targets keep their state as one
// value each, copied by assignment and hashed field by field (sim/machine/state_hash.h),
// so a member added to one of those values needs nothing here.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "sim/machine/machine.h"
#include "sim/engine/script_engine.h"
#include "sim/scsi/scsi_bus.h"
#include "sim/scsi/target.h"
#include "sim/engine/siop.h"

namespace zintu::sim {

struct StateAccess {
    using Feed = std::function<void(const void*, std::size_t)>;

    // The chip's registers, latches and write watches, and its engine's State.
    struct ChipCopy {
        Siop::State chip;
        ScriptEngine::State engine;
        uint64_t engine_instructions() const { return engine.instructions; }
    };
    // The bus as a whole copy; its monitor stays the one installed now.
    struct BusCopy {
        ScsiBus bus;
    };
    struct TargetCopy {
        int id = -1;
        TargetState state;
    };
    struct MachineCopy {
        uint64_t now = 0;
    };

    static ChipCopy copy_chip(Siop& chip);
    static void restore_chip(Siop& chip, const ChipCopy& copy);
    static BusCopy copy_bus(ScsiBus& bus) { return BusCopy{bus}; }
    static void restore_bus(ScsiBus& bus, const BusCopy& copy);
    static std::vector<TargetCopy> copy_targets(Machine& machine);
    static void restore_targets(Machine& machine, const std::vector<TargetCopy>& copies);
    static std::size_t target_bytes(const TargetCopy& copy);
    static MachineCopy copy_machine(Machine& machine) { return MachineCopy{machine.now_}; }
    static void restore_machine(Machine& machine, const MachineCopy& copy) { machine.now_ = copy.now; }

    // A chip that was running stands still between instructions, no cause raised: the
    // point a step back leaves it at, ready for the next start.
    static void pause_chip(Siop& chip);
    // The trace the machine writes to (null: none), for marks and for silence while
    // the history re-runs what was traced once.
    static ScriptTrace* trace(Machine& machine) { return machine.trace_.get(); }

    // What a hash of the state is made of (time left out).
    static void hash_chip(Siop& chip, const Feed& feed);
    static void hash_bus(ScsiBus& bus, const Feed& feed);
    static void hash_targets(Machine& machine, const Feed& feed);
};

} // namespace zintu::sim
