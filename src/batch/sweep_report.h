#pragma once
// A fault sweep's reports: the table (fault x point -> outcome) as the runs end, its
// JSON object, and the outcomes JUnit gives a testcase each.
//
// JSON keys, in this order: listing, bus, shard ("K/N"), points (of the whole sweep),
// runs (this shard's count), counts ({recovered, failed cleanly, hung, data differs,
// host failed, not run}), passed (every run recovered or failed cleanly), fault_free (the run as
// --report json gives it), sweep (one object a run: index, fault, target, command,
// phase (null for the selection and block faults), blocks ([first, last] or null),
// point, outcome, differs, summary, status, seconds, run (as --report json gives it)).
#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "batch/fault_sweep.h"

namespace zintu {

// The table's head: what is swept, and the column names sized for these points.
std::string sweep_table_head(const SweepOptions& options, const SweepResult& result,
                             const std::vector<SweepPoint>& points);
// One run's line in the table.
std::string sweep_table_line(const SweepRun& run, const std::vector<SweepPoint>& points);
// "sweep: N runs: R recovered, F failed cleanly, H hung, D data differs", then the
// host failures and the runs that did not run when there are any.
std::string sweep_counts_line(const SweepResult& result);

nlohmann::ordered_json sweep_json(const SweepOptions& options, const SweepResult& result);

// The runs as suite members for the JUnit report: a testcase each, named by fault and
// point, a failure when it hung, its data differs or its host failed, an error when it
// did not run.
std::vector<ScriptOutcome> sweep_junit_outcomes(const SweepResult& result);

} // namespace zintu
