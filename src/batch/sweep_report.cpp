/*
 * Words a sweep's result for people and for tools. The table comes in pieces, so it can be printed
 * while the sweep goes on: the head, which needs the fault-free run's outcome and the total of
 * points already in the result, then a line a run, then the counts. The JSON object and the JUnit
 * outcomes are built from the runs gathered in the result, so they come last.
 */
#include "batch/sweep_report.h"

#include <algorithm>
#include <array>

namespace zintu {

namespace {

// The longest fault name, write-protect, has 13 characters. A longer text is not cut; it pushes
// the rest of its line to the right.
constexpr size_t fault_width = 14, outcome_width = 15;

// Sets the order in the counts line and in the JSON. An outcome left out would be in the total of
// runs but in no count. The first must not be a rare one, as it alone goes without a comma.
constexpr SweepOutcome counted[] = {SweepOutcome::recovered,    SweepOutcome::failed_cleanly,
                                    SweepOutcome::hung,         SweepOutcome::data_differs,
                                    SweepOutcome::host_failed,  SweepOutcome::not_run};
// Counted in the table's last line only when there are any.
bool rare(SweepOutcome o) { return o == SweepOutcome::host_failed || o == SweepOutcome::not_run; }

// Worked out afresh for the head and each line, so all of them must be given the same points or
// the columns do not line up.
size_t point_width(const std::vector<SweepPoint>& points) {
    size_t width = 5;  // "point"
    for (const SweepPoint& p : points) width = std::max(width, p.where.size());
    return width;
}

std::string padded(std::string text, size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

size_t count_of(const SweepResult& result, SweepOutcome outcome) {
    return size_t(std::count_if(result.runs.begin(), result.runs.end(),
                                [&](const SweepRun& r) { return r.outcome == outcome; }));
}

// What the table says of how a run ended: the stop, and for data differs what differs.
std::string ending(const SweepRun& r) {
    // The stop of such a run looks like a pass, so what differs goes in front of it.
    if (r.outcome == SweepOutcome::data_differs) return r.differs + "; " + r.run.summary;
    return r.run.summary;
}

std::string runs_text(size_t n) { return std::to_string(n) + (n == 1 ? " run" : " runs"); }

std::string shard_text(const Shard& shard) { return std::to_string(shard.index) + "/" + std::to_string(shard.count); }

} // namespace

std::string sweep_table_head(const SweepOptions& options, const SweepResult& result,
                             const std::vector<SweepPoint>& points) {
    std::string head = "Fault sweep of " + options.run.listing + " on " + options.bus_file + ": " +
                       runs_text(points.size());
    // `points` holds this shard's part and result.points the whole sweep's count: "12 runs (shard
    // 2/4 of 48)".
    if (options.shard.count > 1)
        head += " (shard " + shard_text(options.shard) + " of " + std::to_string(result.points) + ")";
    head += "\nfault-free run: " + result.fault_free.summary + "\n";
    head += padded("fault", fault_width) + " " + padded("point", point_width(points)) + " " +
            padded("outcome", outcome_width) + " how it ended\n";
    return head;
}

std::string sweep_table_line(const SweepRun& r, const std::vector<SweepPoint>& points) {
    return padded(fault_kind_name(r.point.kind), fault_width) + " " + padded(r.point.where, point_width(points)) + " " +
           padded(sweep_outcome_name(r.outcome), outcome_width) + " " + ending(r) + "\n";
}

std::string sweep_counts_line(const SweepResult& result) {
    std::string line = "sweep: " + runs_text(result.runs.size()) + ":";
    for (SweepOutcome o : counted) {
        size_t n = count_of(result, o);
        // The four common outcomes are printed even at 0, as in "sweep: 3 runs: 2 recovered, 0
        // failed cleanly, 1 hung, 0 data differs".
        if (rare(o) && n == 0) continue;
        line += std::string(o == counted[0] ? " " : ", ") + std::to_string(n) + " " + sweep_outcome_name(o);
    }
    return line + "\n";
}

nlohmann::ordered_json sweep_json(const SweepOptions& options, const SweepResult& result) {
    using nlohmann::ordered_json;
    ordered_json counts = ordered_json::object();
    // Zero counts stay in, so a reader finds the same keys in each report.
    for (SweepOutcome o : counted) counts[sweep_outcome_name(o)] = count_of(result, o);
    ordered_json runs = ordered_json::array();
    for (const SweepRun& r : result.runs) {
        const SweepPoint& p = r.point;
        // Whether `blocks` is null goes by the kind, not by the numbers: the other kinds leave
        // both at 0, which is also a real block.
        runs.push_back({{"index", r.index},
                        {"fault", fault_kind_name(p.kind)},
                        {"target", p.target},
                        {"command", p.command},
                        {"phase", p.phase ? ordered_json(sweep_phase_name(*p.phase)) : ordered_json(nullptr)},
                        {"blocks", p.kind == sim::FaultKind::medium_error || p.kind == sim::FaultKind::write_protect
                                       ? ordered_json::array({p.first_lba, p.last_lba})
                                       : ordered_json(nullptr)},
                        {"point", p.where},
                        {"outcome", sweep_outcome_name(r.outcome)},
                        {"differs", r.differs},
                        {"summary", r.run.summary},
                        {"status", r.run.status},
                        {"seconds", r.run.seconds},
                        {"run", r.run.json}});
    }
    return {{"listing", options.run.listing},
            {"bus", options.bus_file},
            {"shard", shard_text(options.shard)},
            {"points", result.points},
            {"runs", result.runs.size()},
            {"counts", counts},
            {"passed", result.status == batch_status::success},
            {"fault_free", result.fault_free.json},
            {"sweep", runs}};
}

std::vector<ScriptOutcome> sweep_junit_outcomes(const SweepResult& result) {
    std::vector<ScriptOutcome> outcomes;
    for (const SweepRun& r : result.runs) {
        ScriptOutcome o = r.run;
        o.listing = r.run.listing + ": " + fault_kind_name(r.point.kind) + " at " + r.point.where;
        o.summary = std::string(sweep_outcome_name(r.outcome)) + ": " + ending(r);
        // The run's own status is replaced by the sweep's verdict: a script that stopped with an
        // error under a fault, but cleanly, has to pass here. An outcome without a case of its own
        // passes too.
        switch (r.outcome) {
        case SweepOutcome::hung: o.status = batch_status::limit_reached; break;
        case SweepOutcome::data_differs:
        case SweepOutcome::host_failed: o.status = batch_status::other_stop; break;
        case SweepOutcome::not_run: o.status = batch_status::cannot_load; break;
        default: o.status = batch_status::success; break;
        }
        outcomes.push_back(std::move(o));
    }
    return outcomes;
}

} // namespace zintu
