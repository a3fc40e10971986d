/*
 * Carries out a fault sweep for a parsed command line and reports it. sweep_refusal gives the
 * reason a command line cannot be swept, or an empty text. run_sweep_command fills the
 * SweepOptions, prints through callbacks while the sweep runs, then writes the closing text or
 * JSON and the JUnit file, and turns the result into an exit status.
 */
#include "batch/sweep_command.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "batch/fault_sweep.h"
#include "batch/junit_report.h"
#include "batch/sweep_report.h"
#include "platform/dos.h"

namespace zintu {

namespace {

constexpr const char* program = "zintu-run";

// Standard output as the report goes there: the first write that fails is kept.
struct Output {
    int error = 0;
    // Flushes each text, so table lines appear as runs end and a failure shows at once. After the
    // first failure nothing more is written.
    void put(const std::string& text) {
        if (error == 0 && (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0))
            error = errno != 0 ? errno : EIO;
    }
};

bool write_junit(const std::string& name, const SweepResult& result) {
    SafeFileWriter out(name);
    std::string xml = junit_xml(sweep_junit_outcomes(result), result.seconds);
    // The commit comes last, reached only when the whole text was written.
    if (out.is_open() && std::fwrite(xml.data(), 1, xml.size(), out.file()) == xml.size() && out.commit()) return true;
    std::fprintf(stderr, "%s: the JUnit report %s cannot be written\n", program, name.c_str());
    return false;
}

} // namespace

std::string sweep_refusal(const RunCommand& command, size_t listings, bool any_folder, const std::string& bus_file) {
    // A folder is refused even if it holds just one listing.
    if (listings != 1 || any_folder) return "a sweep takes one listing";
    if (bus_file.empty()) return "a sweep needs a bus description (--bus FILE or ZINTU_BUS)";
    if (!command.vcd_file.empty()) return "--vcd does not go with --sweep: a sweep writes no waveform";
    if (command.run.back != 0) return "--back does not go with --sweep";
    return {};
}

int run_sweep_command(const RunCommand& command, const std::string& listing, const std::string& bus_file,
                      const SweepMemberRunner& run_member) {
    SweepOptions options;
    options.run = command.run;
    options.run.listing = listing;
    options.bus_file = bus_file;
    options.run_member = run_member;
    options.kinds = command.sweep_kinds;
    options.jobs = command.jobs != 0 ? command.jobs : available_cores();
    bool from_bazel = false;
    std::string why;
    // An explicit --shard wins; the environment is not consulted then.
    if (command.shard) options.shard = *command.shard;
    else if (!shard_from_environment(options.shard, from_bazel, why)) {
        std::fprintf(stderr, "%s: %s\n", program, why.c_str());
        return batch_status::usage;
    }

    bool text = command.report == ReportFormat::text;
    Output out;
    // Filled by started and read by done, so the table lines depend on started being called first.
    std::vector<SweepPoint> points;
    SweepListener listener;
    listener.started = [&](const SweepResult& result, const std::vector<SweepPoint>& mine) {
        points = mine;
        if (text) out.put(sweep_table_head(options, result, points));
    };
    listener.done = [&](const SweepRun& run) {
        if (text) out.put(sweep_table_line(run, points));
    };
    SweepResult result = run_fault_sweep(options, listener, stderr);
    // A sweep with a problem prints the fault-free run's report in place of the counts, and
    // nothing here if that run could not load. In JSON this is the only output, so stdout holds
    // one object.
    if (result.problem.empty() || result.fault_free.status != batch_status::cannot_load)
        out.put(text ? (result.problem.empty() ? sweep_counts_line(result) : result.fault_free.report)
                     : sweep_json(options, result).dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
    // Written even when standard output has failed.
    bool junit_ok = command.junit_file.empty() || write_junit(command.junit_file, result);
    if (out.error != 0) {
        std::fprintf(stderr, "%s: the report cannot be written: %s\n", program, std::strerror(out.error));
        return batch_status::cannot_report;
    }
    // An unwritten report overrides the sweep's own status.
    return junit_ok ? result.status : batch_status::cannot_report;
}

} // namespace zintu
