#pragma once
// One run of a fault sweep on a machine of its own (batch/sweep_run.h): the machine
// made from zintu-run's settings with the sweep's bus description, no trace, waveform
// or history, a WriteRecorder on each target.
#include "batch/sweep_run.h"
#include "sim/machine/machine.h"

namespace zintu {

MemberRun run_sweep_member(const sim::MachineSettings& settings, const BatchOptions& options,
                           const sim::BusDescription& bus, sim::BusMonitor* monitor, const FinalData* compare_with);

} // namespace zintu
