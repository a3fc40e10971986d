#pragma once
// Several scripts run at once: each in a child process of its own, since the program's
// state (the machine, the listing, the chip's registers) belongs to the process. A child
// sends its outcome back as JSON in a file of its own; the outcomes are taken in the
// scripts' order as they complete.
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "batch/batch_run.h"

namespace zintu {

// One script's run, as the reports of several need it.
struct ScriptOutcome {
    std::string listing;
    int status = batch_status::cannot_load;
    std::string summary;          // the run in one line
    std::string report;           // the text report of a single run
    std::string errors;           // what the run said on stderr
    nlohmann::ordered_json json;  // the run as --report json gives it
    nlohmann::ordered_json coverage;  // its lines and branches (batch/coverage_tracefile.h); null: none
    double seconds = 0;
};

nlohmann::ordered_json outcome_to_json(const ScriptOutcome& outcome);
ScriptOutcome outcome_from_json(const nlohmann::ordered_json& json);

// Runs one script in the calling process, from its fresh state.
using ScriptRunner = std::function<ScriptOutcome(const BatchOptions&)>;

// Runs every script, at most `jobs` at once; `done` sees each outcome in the scripts'
// order. A child that dies without an outcome is reported as such.
std::vector<ScriptOutcome> run_scripts(const std::vector<BatchOptions>& scripts, unsigned jobs,
                                       const ScriptRunner& run, const std::function<void(const ScriptOutcome&)>& done);

// The same for any members that run alone: `run` runs member `index` in a child of its
// own; `names` (one a member) name the members that end without an outcome.
using MemberRunner = std::function<ScriptOutcome(size_t index)>;
std::vector<ScriptOutcome> run_members(const std::vector<std::string>& names, unsigned jobs, const MemberRunner& run,
                                       const std::function<void(const ScriptOutcome&)>& done);

// The listings a command line names: a folder stands for the *.LIS files in it (in any
// letter case, in name order); anything else is a listing name.
std::vector<std::string> expand_listings(const std::vector<std::string>& inputs, bool& any_folder);

// The cores this process may run on.
unsigned available_cores();

} // namespace zintu
