#pragma once
// zintu-run's command line: the listings (or folders of them) to run and the options
// every one of them runs with. Each option is one entry in run_command_line.cpp, with
// its field in BatchOptions (what a run does) or RunCommand (how the runs are reported).
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "batch/batch_run.h"
#include "batch/sweep_points.h"

namespace zintu {

enum class ReportFormat { text, json };

struct RunCommand {
    std::vector<std::string> inputs;  // listings and folders, as given
    BatchOptions run;                 // every script's run; its listing is filled per script
    unsigned jobs = 0;                // scripts run at once; 0: one per core
    std::string junit_file;           // empty: no JUnit report
    std::string coverage_file;        // empty: no lcov tracefile
    std::string vcd_file;             // the bus's waveform of a single script; empty: ZINTU_VCD or none
    ReportFormat report = ReportFormat::text;
    bool sweep = false;               // a fault sweep of the one listing (batch/fault_sweep.h)
    std::vector<sim::FaultKind> sweep_kinds = all_fault_kinds();
    std::optional<Shard> shard;       // --shard; none: the whole sweep, or the one Bazel names
    bool help = false;
    bool version = false;
};

// False, with a message naming the argument (without the program's name), for a bad
// command line.
bool parse_run_command(int argc, const char* const* argv, RunCommand& command, std::string& problem);

// The whole help (--help), and the one line a bad command line is answered with.
void print_run_help(std::FILE* to);
constexpr const char* run_usage_line = "usage: zintu-run LISTING... [options]";

} // namespace zintu
