#pragma once
// The fault sweep (`zintu-run LIS --bus FILE --sweep`): the script runs once on the bus
// as described but without its scheduled faults, recording each target's bus events;
// then once for each fault kind at each point of that record (sweep_points.h), each run
// a suite member in a child of its own. Each run ends in one of these outcomes:
//   recovered       it passes, its memory and disks as the fault-free run left them
//   failed cleanly  it fails: a host rule ended it in failure, or a stop not expected
//   hung            the instruction or time limit ended it
//   data differs    it passes, but memory or a disk differs from the fault-free run's
//   host failed     the host program failed (a Lua error, a runaway handler)
//   not run         it could not run, or its process died without an outcome
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "batch/batch_run.h"
#include "batch/suite_run.h"
#include "batch/sweep_points.h"
#include "batch/sweep_run.h"

namespace zintu {

enum class SweepOutcome { recovered, failed_cleanly, hung, data_differs, host_failed, not_run };

const char* sweep_outcome_name(SweepOutcome outcome);

struct SweepOptions {
    BatchOptions run;                  // every run's, its listing and host given
    std::string bus_file;              // the bus description
    SweepMemberRunner run_member;      // one run on a machine of its own
    std::vector<sim::FaultKind> kinds = all_fault_kinds();
    Shard shard;
    unsigned jobs = 1;
};

struct SweepRun {
    size_t index = 0;  // in the whole sweep, from 0
    SweepPoint point;
    SweepOutcome outcome = SweepOutcome::not_run;
    std::string differs;  // what data differs, for data differs
    ScriptOutcome run;
};

struct SweepResult {
    int status = batch_status::cannot_load;  // the sweep's exit status
    ScriptOutcome fault_free;
    std::string problem;     // why the sweep did not run its faults; empty when it did
    size_t points = 0;       // of the whole sweep, every shard's
    std::vector<SweepRun> runs;  // this shard's, in order
    double seconds = 0;
};

// Hears of the sweep as it goes: the fault-free run and this shard's points before any
// run with a fault (not when the sweep stops at the fault-free run), then each run in
// order.
struct SweepListener {
    std::function<void(const SweepResult&, const std::vector<SweepPoint>&)> started;
    std::function<void(const SweepRun&)> done;
};

// Problems that keep the sweep from running go to `err`.
SweepResult run_fault_sweep(const SweepOptions& options, const SweepListener& listener, std::FILE* err);

// The shard Bazel asks for (TEST_TOTAL_SHARDS and TEST_SHARD_INDEX, from 0), when both
// are set; false, with why, when they are set but wrong. Touches TEST_SHARD_STATUS_FILE
// when given, as Bazel asks of a test that shards.
bool shard_from_environment(Shard& shard, bool& given, std::string& why);

} // namespace zintu
