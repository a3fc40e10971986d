// zintu-run LISTING... [options]: runs listings on the simulated machine, as the
// debugger would load and run them, and answers with an exit status. One listing is
// reported in full; several (or a folder) run in parallel, a line each.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "app/program.h"
#include "batch/batch_run.h"
#include "batch/coverage_tracefile.h"
#include "batch/headless_console.h"
#include "batch/host_rules.h"
#include "batch/json_report.h"
#include "batch/junit_report.h"
#include "batch/output_clash.h"
#include "batch/report_text.h"
#include "batch/run_command_line.h"
#include "batch/suite_run.h"
#include "batch/sweep_command.h"
#include "build_info.h"
#include "host/lua_host.h"
#include "listing/loader.h"
#include "platform/bus.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/history.h"
#include "platform/program_files.h"
#include "platform/usage_words.h"
#include "sim/scsi/bus_description.h"
#include "sim/machine/machine.h"
#include "sim/machine/machine_history.h"
#include "engine_limit.h"
#include "sweep_member.h"
#include "text_sink.h"

namespace {

using namespace zintu;

constexpr const char* program = "zintu-run";

// The machine settings' lines name the debugger; here they name this program.
std::string as_ours(const std::string& line) {
    const std::string theirs = "zintu: ";
    // Only a prefix at the very start is exchanged: "zintu: no disk" becomes "zintu-run: no disk",
    // and other lines pass unchanged.
    return line.rfind(theirs, 0) == 0 ? std::string(program) + ": " + line.substr(theirs.size()) : line;
}

// One script on a machine of its own, in this process: the outcome every report needs.
ScriptOutcome run_script(const BatchOptions& options, const sim::MachineSettings& settings, std::FILE* err_echo) {
    // Both texts are gathered in memory, so that the caller decides when and where a script's
    // output appears.
    TextSink report, errors;
    sim::Machine machine(settings);
    // A copy, because trace_note refers to this run's machine and must not outlive it in the
    // caller's options.
    BatchOptions with_trace = options;
    with_trace.trace_note = [&machine](const std::string& text) { machine.note_in_trace(text); };
    sim::ScriptEngine& engine = machine.siop().engine();
    InstructionCounter instructions = [&engine] { return engine.instructions(); };
    InstructionLimit limit = engine_limit(machine);
    sim::MachineHistory history(machine);  // --back takes the machine back through it
    // The program reaches the machine through the history, not directly; the history refers to the
    // machine and so is made after it and destroyed before it.
    install_bus(&history);
    install_history(&history);
    HeadlessConsole console;
    install_console(&console);
    reset_program_state();
    // Counting must be on before the run, as the coverage is read from the machine afterwards.
    if (options.coverage) machine.keep_coverage();
    BatchResult result = run_batch(with_trace, instructions, limit, errors.file());
    std::string trace_problem = machine.trace_problem();
    if (!trace_problem.empty()) std::fprintf(errors.file(), "%s: %s\n", program, trace_problem.c_str());
    if (machine.waveform() != nullptr) machine.waveform()->flush();  // whole before it is judged
    if (std::string lost = machine.waveform_problem(); !lost.empty()) {
        std::fprintf(errors.file(), "%s: %s\n", program, lost.c_str());
        result.status = batch_status::cannot_report;  // an output asked for is not whole
    }
    ScriptOutcome outcome;
    outcome.listing = options.listing;
    outcome.status = result.status;
    outcome.summary = result.summary;
    if (result.end != RunEnd::not_run) print_text_report(result, report.file());
    outcome.report = report.text();
    // Taken after the last message is written, since text() copies only what the sink holds at
    // that moment.
    outcome.errors = errors.text();
    outcome.json = batch_result_json(options, result);
    // Kept as JSON inside the outcome, from which suite_coverage reads it back. A script that did
    // not run leaves it unset.
    if (options.coverage && result.end != RunEnd::not_run)
        outcome.coverage = coverage_to_json(listing_coverage(options.listing, [&machine](uint32_t at) {
            sim::ScriptCoverage::Branch b = machine.coverage()->branch(at);
            return InstructionCounts{machine.coverage()->fetches(at), b.taken, b.not_taken};
        }));
    // All three point to locals of this function, so they are taken out before those are
    // destroyed.
    install_console(nullptr);
    install_history(nullptr);
    install_bus(nullptr);
    // Null in a suite, where run_suite prints the errors itself and leaves out repeats.
    if (err_echo != nullptr) std::fputs(outcome.errors.c_str(), err_echo);
    return outcome;
}

std::string dumped(const nlohmann::ordered_json& json) {
    // Listing text may hold bytes that are not valid UTF-8; with replace they become a substitute
    // character, where the default would throw.
    return json.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

// Everything the program writes on stdout goes through here: a write that fails (a full
// disk, a closed pipe) is said on stderr and makes the status say so.
int report_error = 0;  // errno of the first write of the report that failed

bool kept(bool ok) {
    // The first reason is kept, as later failures may only follow from it. EIO stands in when
    // errno is 0, so that a failure is never recorded as 0, which means none.
    if (!ok && report_error == 0) report_error = errno != 0 ? errno : EIO;
    return ok;
}

bool written(const std::string& text) {
    // The stream's error flag stays set, so once a write has failed the later ones report failure
    // too. Output is buffered, so a full disk may show only at a flush, whose result goes through
    // kept as well.
    return kept(std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && !std::ferror(stdout));
}

bool write_junit(const std::string& name, const std::vector<ScriptOutcome>& outcomes, double seconds) {
    SafeFileWriter out(name, SafeFileWriter::NameMatch::exact);
    std::string xml = junit_xml(outcomes, seconds);
    // The commit comes last and is reached only when the whole text went out, so a short write is
    // not committed.
    if (out.is_open() && std::fwrite(xml.data(), 1, xml.size(), out.file()) == xml.size() && out.commit()) return true;
    std::fprintf(stderr, "%s: the JUnit report %s cannot be written\n", program, name.c_str());
    return false;
}

// Every script's coverage in one, as lcov -a adds tracefiles.
std::vector<FileCoverage> suite_coverage(const std::vector<ScriptOutcome>& outcomes) {
    std::vector<FileCoverage> records;
    // Scripts that never ran carry no coverage object and are passed over.
    for (const ScriptOutcome& o : outcomes)
        if (o.coverage.is_object()) records.push_back(coverage_from_json(o.coverage));
    return merged_coverage(records);
}

bool write_coverage(const std::string& name, const std::vector<ScriptOutcome>& outcomes) {
    SafeFileWriter out(name, SafeFileWriter::NameMatch::exact);
    std::string text = lcov_tracefile(suite_coverage(outcomes));
    if (out.is_open() && std::fwrite(text.data(), 1, text.size(), out.file()) == text.size() && out.commit()) return true;
    std::fprintf(stderr, "%s: the coverage file %s cannot be written\n", program, name.c_str());
    return false;
}

std::string summary_line(const ScriptOutcome& o) {
    // The summary is forced onto one line, so that each script takes exactly one line of the text
    // report.
    return std::string(o.status == batch_status::success ? "PASS " : "FAIL ") + one_line(o.listing + ": " + o.summary) + "\n";
}

// The machine every script runs on, from the environment and --bus, its warnings said.
sim::MachineSettings machine_settings(RunCommand& command) {
    std::vector<std::string> warnings;
    sim::MachineSettings settings = sim::settings_from_environment(warnings);
    // The command line wins over the environment. The result goes back into the command, so both
    // name the same bus file from here on.
    if (!command.run.bus_file.empty()) settings.bus_file = command.run.bus_file;
    command.run.bus_file = settings.bus_file;
    if (!command.vcd_file.empty()) settings.vcd_file = command.vcd_file;
    for (const std::string& line : warnings) std::fprintf(stderr, "%s\n", as_ours(line).c_str());
    return settings;
}

// The files the runs read and those they write, each as the program will open it.
std::vector<NamedFile> run_inputs(const RunCommand& command, const std::vector<std::string>& listings,
                                  const sim::MachineSettings& settings) {
    // Names are resolved as the loader would resolve them, so that a clash is found even when the
    // same file is spelt in two ways. An option that was not given leaves an empty name in the
    // list.
    std::vector<NamedFile> inputs;
    for (const std::string& listing : listings) {
        inputs.push_back({"the listing", find_file_name(listing_file_name(listing))});
        if (!command.coverage_file.empty())
            for (const std::string& source : possible_sources(find_file_name(listing_file_name(listing))))
                inputs.push_back({"the source", source});
    }
    inputs.push_back({"the reset file", find_program_file("zt00.rst")});
    if (!command.run.registers_file.empty())
        inputs.push_back({"the register file", find_file_name(command.run.registers_file)});
    inputs.push_back({"the bus description", settings.bus_file});
    inputs.push_back({"the host program", command.run.host_program});
    inputs.push_back({"the disk image", settings.disk_image});
    std::string why;
    // A description that cannot be read just adds no images here; machine_usable judges the
    // settings afterwards.
    if (std::optional<sim::BusDescription> bus =
            settings.bus_file.empty() ? std::nullopt : sim::read_bus_description(settings.bus_file, why))
        for (const sim::TargetSetup& t : bus->targets) inputs.push_back({"the disk image", t.image});
    return inputs;
}

std::vector<NamedFile> run_outputs(const RunCommand& command, const sim::MachineSettings& settings) {
    return {{"the JUnit report", command.junit_file},
            {"the coverage file", command.coverage_file},
            {"the waveform", settings.vcd_file},
            {"the trace", settings.trace_file}};
}

// False, with the problems said, when the machine cannot be used.
bool machine_usable(RunCommand& command, const sim::MachineSettings& settings) {
    // Besides checking, this completes the command from the bus file: its host rules go after
    // those already there, and its host program counts only when none was named. It must therefore
    // run before the options are copied for each script.
    std::vector<std::string> problems = sim::check_machine_settings(settings);
    if (!settings.bus_file.empty() && problems.empty()) {  // the host of a good file
        std::string why;
        std::optional<HostSetup> host = read_host_setup(settings.bus_file, why);
        if (!host) problems.push_back("zintu: " + why);
        else command.run.host_rules.insert(command.run.host_rules.end(), host->rules.begin(), host->rules.end());
        if (host && command.run.host_program.empty()) command.run.host_program = host->program;
    }
    if (problems.empty() && !command.run.host_program.empty()) {  // a syntax error before anything runs
        std::string why;
        // The loaded program is dropped at once; only the error text matters here.
        if (!LuaHost::load(command.run.host_program, why)) problems.push_back("zintu: " + why);
    }
    for (const std::string& line : problems) std::fprintf(stderr, "%s\n", as_ours(line).c_str());
    return problems.empty();
}

// Scripts whose disks are image files share them: they run one after another, in order,
// as each one's writes are the next one's disk (and an image is locked while in use).
bool shares_disk_images(const sim::MachineSettings& settings) {
    if (!settings.disk_image.empty()) return true;
    // Without a bus file or an image there is nothing on disk that two scripts could both write.
    if (settings.bus_file.empty()) return false;
    std::string why;
    std::optional<sim::BusDescription> bus = sim::read_bus_description(settings.bus_file, why);
    return bus && std::any_of(bus->targets.begin(), bus->targets.end(),
                              [](const sim::TargetSetup& t) { return !t.image.empty(); });
}

int run_one(const RunCommand& command, const std::string& listing, const sim::MachineSettings& settings,
            std::vector<ScriptOutcome>& outcomes, bool& report_ok) {
    BatchOptions options = command.run;
    options.listing = listing;
    ScriptOutcome o = run_script(options, settings, stderr);
    std::string text = o.report;
    // The coverage figures join the text report only; the JSON report is printed as run_script
    // made it.
    if (!command.coverage_file.empty()) text += coverage_line(coverage_figures(suite_coverage({o}))) + "\n";
    report_ok = written(command.report == ReportFormat::json ? dumped(o.json) : text);
    outcomes.push_back(std::move(o));
    // The status is read from the vector, as o has been moved from.
    return outcomes.back().status;
}

int run_suite(const RunCommand& command, const std::vector<std::string>& listings, const sim::MachineSettings& settings,
              std::vector<ScriptOutcome>& outcomes, bool& report_ok) {
    std::vector<BatchOptions> scripts;
    for (const std::string& name : listings) {
        // Each script gets the whole set of options, and only the listing differs.
        scripts.push_back(command.run);
        scripts.back().listing = name;
    }
    bool text = command.report == ReportFormat::text;
    std::set<std::string> said;  // what every script would say (a missing zt00.rst) is said once
    auto say_errors = [&said](const std::string& errors) {
        size_t at = 0;
        while (at < errors.size()) {
            size_t end = errors.find('\n', at);
            // The line keeps its newline, and a last one without a newline runs to the end: "a\nb"
            // gives "a\n" and then "b".
            std::string line = errors.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at);
            at = end == std::string::npos ? errors.size() : end + 1;
            bool continued = !line.empty() && line[0] == ' ';
            if (continued || said.insert(line).second) std::fputs(line.c_str(), stderr);
        }
    };
    // Shared images force one job whatever --jobs says, because order matters there. Otherwise 0
    // jobs stands for as many as there are cores.
    unsigned jobs = shares_disk_images(settings) ? 1 : command.jobs != 0 ? command.jobs : available_cores();
    outcomes = run_scripts(
        scripts, jobs, [&settings](const BatchOptions& options) { return run_script(options, settings, nullptr); },
        [&](const ScriptOutcome& o) {
            say_errors(o.errors);
            // Flushed after each script so that its line shows at once. report_ok stands last, so
            // the line is still tried after an earlier failure, and that failure is not forgotten.
            if (text) report_ok = written(summary_line(o)) && kept(std::fflush(stdout) == 0) && report_ok;
        });
    size_t passed = 0;
    for (const ScriptOutcome& o : outcomes) passed += o.status == batch_status::success;
    size_t failed = outcomes.size() - passed;
    if (text) {
        std::string last = std::to_string(passed) + " passed, " + std::to_string(failed) + " failed";
        if (!command.coverage_file.empty()) last += "; " + coverage_line(coverage_figures(suite_coverage(outcomes)));
        report_ok = written(last + "\n") && report_ok;
    } else {
        // JSON is one document, so it is written only after the last script, unlike the text
        // lines.
        nlohmann::ordered_json all{{"passed", passed}, {"failed", failed}, {"scripts", nlohmann::ordered_json::array()}};
        for (const ScriptOutcome& o : outcomes) all["scripts"].push_back(o.json);
        report_ok = written(dumped(all)) && report_ok;
    }
    // A suite does not pass on a script's own status: one failure or many give other_stop. run_one
    // returns the script's status itself.
    return failed == 0 ? batch_status::success : batch_status::other_stop;
}

} // namespace

int main(int argc, char** argv) {
    RunCommand command;
    std::string problem;
    if (!parse_run_command(argc, argv, command, problem)) {
        print_bad_usage(program, problem, run_usage_line);
        return batch_status::usage;
    }
    if (command.help || command.version) {
        if (command.help) print_run_help(stdout);
        else std::printf("%s %s\n", program, ZINTU_VERSION);
        return std::fflush(stdout) == 0 ? 0 : batch_status::cannot_report;
    }
    // Tested before machine_usable adds the bus file's rules, so only those from the command line
    // count as a conflict.
    if (!command.run.host_program.empty() && !command.run.host_rules.empty()) {
        std::fprintf(stderr, "%s: --host takes the place of host rules: give --host or --on-int, not both\n", program);
        return batch_status::usage;
    }
    sim::MachineSettings settings = machine_settings(command);
    // Remembered apart from the number of listings: a folder that holds a single listing is still
    // run and reported as a suite.
    bool any_folder = false;
    std::vector<std::string> listings = expand_listings(command.inputs, any_folder);
    if (listings.empty()) {
        std::fprintf(stderr, "%s: no listing (*.LIS) in %s\n", program, command.inputs.front().c_str());
        return batch_status::usage;
    }
    // Tested on the settings, where --vcd and the environment have already been joined. Each
    // script has its own machine, so several would write the same waveform file.
    if (!settings.vcd_file.empty() && (listings.size() != 1 || any_folder)) {
        std::fprintf(stderr, "%s: a waveform (--vcd or ZINTU_VCD) is written for one listing only\n", program);
        return batch_status::usage;
    }
    // Done before any script runs, as opening an output could already destroy a listing or a disk
    // image.
    if (std::string clash = output_clash(run_inputs(command, listings, settings), run_outputs(command, settings));
        !clash.empty()) {
        std::fprintf(stderr, "%s: %s\n", program, clash.c_str());
        return batch_status::usage;
    }
    if (std::string why = command.sweep ? sweep_refusal(command, listings.size(), any_folder, settings.bus_file) : "";
        !why.empty()) {
        std::fprintf(stderr, "%s: %s\n", program, why.c_str());
        return batch_status::usage;
    }
    if (!machine_usable(command, settings)) return batch_status::cannot_load;
    // A sweep does its own reporting and returns here, so nothing below applies to it.
    if (command.sweep) {
        auto member = [&settings](const BatchOptions& options, const sim::BusDescription& bus, sim::BusMonitor* monitor,
                                  const FinalData* compare_with) {
            return run_sweep_member(settings, options, bus, monitor, compare_with);
        };
        return run_sweep_command(command, listings.front(), settings.bus_file, member);
    }
    // A steady clock, so that a change of the system time during the run cannot distort the
    // seconds in the JUnit report.
    auto started = std::chrono::steady_clock::now();
    bool report_ok = true;
    std::vector<ScriptOutcome> outcomes;
    int status = listings.size() == 1 && !any_folder ? run_one(command, listings.front(), settings, outcomes, report_ok)
                                                     : run_suite(command, listings, settings, outcomes, report_ok);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    bool junit_ok = command.junit_file.empty() || write_junit(command.junit_file, outcomes, seconds);
    // The write stands before junit_ok, so the coverage file is tried even when the JUnit report
    // has failed.
    junit_ok = (command.coverage_file.empty() || write_coverage(command.coverage_file, outcomes)) && junit_ok;
    // The last buffered output leaves here, and a failure that no earlier write could see shows up
    // now.
    report_ok = kept(std::fflush(stdout) == 0) && report_ok;
    if (!report_ok) std::fprintf(stderr, "%s: the report cannot be written: %s\n", program, std::strerror(report_error));
    // A report or file that could not be written outranks the scripts' result: even a run in which
    // all passed then ends with cannot_report.
    return report_ok && junit_ok ? status : batch_status::cannot_report;
}
