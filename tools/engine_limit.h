#pragma once
// zintu-run's instruction limit, held by the engine of the machine it made: the chip
// fetches no instruction past the count, so its last one is done whole.
#include <cstdint>

#include "batch/batch_run.h"
#include "sim/machine/machine.h"

namespace zintu {

inline InstructionLimit engine_limit(sim::Machine& machine) {
    sim::ScriptEngine& engine = machine.siop().engine();
    InstructionLimit limit;
    limit.set = [&engine](uint64_t n) {
        if (n == ~0ull) engine.lift_fetch_limit();
        else engine.set_fetch_limit(n > ~0ull - engine.instructions() ? ~0ull : engine.instructions() + n);
    };
    limit.reached = [&engine] { return engine.at_fetch_limit(); };
    return limit;
}

} // namespace zintu
