#pragma once
// One run of a fault sweep: the script on a machine of its own, whose targets come from
// a bus description given as a value, each disk image a copy of its own (the user's
// image is never written), and what the run leaves that the sweep compares: the memory
// below video memory and every block a target wrote.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "batch/batch_run.h"
#include "batch/suite_run.h"
#include "sim/machine/machine.h"

namespace zintu {

struct WrittenBlock {
    std::vector<uint8_t> before, after;  // before its first write; at the run's end
};

struct FinalData {
    std::vector<uint8_t> memory;                                // 0 up to the end of RAM
    std::map<std::pair<int, uint64_t>, WrittenBlock> blocks;    // by target ID and block
};

// What differs between a run's data and the fault-free run's, in one line; empty when
// nothing does. A block only one of them wrote is compared with what it held before.
std::string data_difference(const FinalData& run, const FinalData& fault_free);

struct MemberRun {
    RunEnd end = RunEnd::not_run;
    ScriptOutcome outcome;  // as a suite member's: status, summary, report, errors, json
    // How it ended in a sweep's table: the stop itself, where the summary says what
    // was expected instead.
    std::string ended;
    FinalData data;
};

// Runs options.listing on a machine made from `settings` with `bus` for its targets.
// Disk images are copied into the folder `scratch` under names starting with `tag`,
// and removed after the run. `monitor`, when given, hears the bus.
MemberRun run_member(const BatchOptions& options, sim::MachineSettings settings, sim::BusDescription bus,
                     const std::string& scratch, const std::string& tag, sim::BusMonitor* monitor);

} // namespace zintu
