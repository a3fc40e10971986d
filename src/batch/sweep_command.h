#pragma once
// `zintu-run LISTING --bus FILE --sweep`: the fault sweep of one listing with the
// command line's options, its table (or --report json) on stdout as the runs end, its
// JUnit file with a testcase a run. The exit status: 0 when no run hung, differs or
// did not run; 1 when one did, or the fault-free run does not pass; 2 for options a
// sweep cannot take; 3 when the fault-free run cannot load; 4 when a report cannot be
// written.
#include <cstddef>
#include <string>

#include "batch/run_command_line.h"
#include "batch/sweep_run.h"

namespace zintu {

// Why a command line cannot sweep (several listings, no bus description, --vcd,
// --back); empty when it can. Said before the machine's files are opened.
std::string sweep_refusal(const RunCommand& command, size_t listings, bool any_folder, const std::string& bus_file);

// `bus_file` is the bus description the machine settings name (empty: none);
// `run_member` runs one member on a machine of its own.
int run_sweep_command(const RunCommand& command, const std::string& listing, const std::string& bus_file,
                      const SweepMemberRunner& run_member);

} // namespace zintu
