#pragma once
// One run of a fault sweep: the script on a machine of its own, whose targets come from
// a bus description given as a value, each disk image a copy of its own (the user's
// image is never written), and what the run leaves that the sweep compares: the memory
// below video memory and every block a target wrote.
#include <cstdint>
#include <map>
#include <span>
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

using WrittenBlocks = std::map<std::pair<int, uint64_t>, WrittenBlock>;  // by target ID and block

struct FinalData {
    std::vector<uint8_t> memory;  // 0 up to the end of RAM
    WrittenBlocks blocks;
};

// What differs between a run's data and the fault-free run's, in one line; empty when
// nothing does. A block only one of them wrote is compared with what it held before.
std::string data_difference(std::span<const uint8_t> memory, const WrittenBlocks& blocks, const FinalData& fault_free);
inline std::string data_difference(const FinalData& run, const FinalData& fault_free) {
    return data_difference(run.memory, run.blocks, fault_free);
}

struct MemberRun {
    RunEnd end = RunEnd::not_run;
    ScriptOutcome outcome;  // as a suite member's: status, summary, report, errors, json
    // How it ended in a sweep's table: the stop itself, where the summary says what
    // was expected instead.
    std::string ended;
    FinalData data;       // its memory kept only when nothing was given to compare with
    std::string differs;  // a passing run's data against what was given to compare with
};

// Runs options.listing on a machine made from `settings` with `bus` for its targets.
// Disk images are copied into the folder `scratch` under names starting with `tag`,
// and removed after the run. `monitor`, when given, hears the bus. With `compare_with`
// a run that passes has its data compared with those in place (differs); without it
// they are kept (data).
MemberRun run_member(const BatchOptions& options, sim::MachineSettings settings, sim::BusDescription bus,
                     const std::string& scratch, const std::string& tag, sim::BusMonitor* monitor,
                     const FinalData* compare_with = nullptr);

} // namespace zintu
