/*
 * Runs one script listing without a user at the screen and turns the outcome into a status, a
 * summary and a text report. run_batch loads the listing, checks addresses and the host before
 * anything starts, then waits for stops in a loop in which a host may answer a stop and let the
 * run go on. The final stop is analysed, judged against what the command line and the listing
 * expect, and followed by the memory checks. Register values reach the result through a read
 * observer that fills one array shared by the whole file, so the order of reads and copies
 * matters. Looking back in the history comes last because it changes the machine.
 */
#include "batch/batch_run.h"


#include <algorithm>
#include <string_view>
#include <vector>

#include "batch/script_expectations.h"
#include "batch/host_session.h"
#include "host/host_stop.h"
#include "batch/stop_cause_words.h"
#include "chip/chip_access.h"
#include "chip/register_file.h"
#include "chip_window/register_file_dialogs.h"
#include "chip/stop_causes.h"
#include "chip/stop_texts.h"
#include "debug/bus_phase.h"
#include "debug/run_core.h"
#include "debug/stop_report.h"
#include "listing/load_state.h"
#include "listing/loaded_listing.h"
#include "listing/loader.h"
#include "listing/symbols.h"
#include "platform/bounded_read.h"
#include "platform/dos.h"
#include "platform/hardware.h"
#include "platform/history.h"
#include "platform/program_files.h"
#include "screen/window.h"

namespace zintu {

// Declared ahead of its definition because stop_words calls it.
std::string instruction_text(uint16_t line);

namespace {

using namespace stop_cause;

constexpr const char* reset_file = "zt00.rst";

// The values of the last read of every register, as the register window would show them.
std::array<uint32_t, register_count> register_values{};
// Installed by run_batch as the register read observer. A later read of a register replaces its
// value, and an index outside the table is ignored.
void remember_read(int index, uint32_t value) {
    if (index >= 0 && index < register_count) register_values[size_t(index)] = value;
}

// Strips spaces but not tabs; a string of nothing but spaces gives an empty one.
std::string trimmed(std::string_view s) {
    size_t end = s.find_last_not_of(' ');
    if (end == std::string_view::npos) return {};
    size_t start = s.find_first_not_of(' ');
    return std::string(s.substr(start, end + 1 - start));
}

// Where the register files' reports go: each named on a line of its own.
std::FILE* report_stream = nullptr;
// Silent while no run has set the stream.
void print_register_file_report(const char* text) {
    if (report_stream != nullptr) std::fprintf(report_stream, "zintu-run: %s\n", text);
}

// A folder, a device or a FIFO is refused before the loader would wait on it or call it missing.
bool names_a_non_file(const std::string& name) { return names_a_non_regular_file(find_file_name(name)); }

// Records the line and prints it at once. run_batch later takes its summary from result.problems,
// so the order of calls decides which line ends up there.
void problem(BatchResult& result, std::FILE* err, const std::string& line) {
    result.problems.push_back(line);
    std::fprintf(err, "zintu-run: %s\n", line.c_str());
}

// On failure the reasons are already recorded and printed, the headline first and the loader's
// lines after it. A missing reset file is just a notice on err: it isn't recorded as a problem and
// doesn't stop the load.
bool loads(const BatchOptions& options, BatchResult& result, std::FILE* err) {
    // Both the name as given and the name derived from it are tested, since either may be the one
    // opened.
    for (const std::string& name : {options.listing, listing_file_name(options.listing)})
        if (names_a_non_file(name)) {
            problem(result, err, name + " is not a regular file");
            return false;
        }
    if (open_for_reading(find_program_file(reset_file)) == nullptr)
        std::fprintf(err, "zintu-run: no %s in the current folder or the installed files: the chip is reset with the "
                          "built-in values\n", reset_file);
    ListingLoad load;
    LoadReport report = load_listing_file(options.listing, load, chip_reset);
    // A file can load and still turn out not to be a listing; that counts as a failure too.
    if (report.loaded && !report.not_a_listing()) return true;
    problem(result, err, options.listing + " cannot be loaded:");
    for (const std::string& line : load_report_lines(report, options.listing)) {
        result.problems.push_back(line);
        std::fprintf(err, "  %s\n", line.c_str());
    }
    return false;
}

// The run core's wait, with the batch run's limits: the instructions already executed
// since the limit was set (by the start's own accesses) count against it, and the time
// since the last stop (a host's timers wake the wait between). `clock` is the chip's
// time since the start, which the wait moves on; a wake-up due then ends it woken. A
// limit the chip holds itself ends the wait once the chip stands at it, its last
// instruction done.
struct RunClock {
    uint64_t now = 0;        // microseconds (loop passes) since the start
    uint64_t last_stop = 0;  // when the chip last stopped (or started)
};

// Turns the run's limits into what is left of them for this one wait. run_batch calls it again
// after a timer wake-up or a stop the host has answered, so the remainders are worked out afresh
// here.
WaitEnd wait_for_stop(const BatchOptions& options, const InstructionCounter& instructions, uint64_t first,
                      const InstructionLimit& limit, RunClock& clock, std::optional<uint64_t> wake_at) {
    WaitRules rules;
    if (limit.reached) {
        rules.give_up = limit.reached;
    } else {
        // With a maximum of 1000 and 200 already executed, 800 remain. The comparison comes first
        // because the counts are unsigned: 1000 - 1200 would wrap to a huge allowance instead of
        // 0.
        uint64_t already = instructions() - first;
        rules.instructions = instructions;
        rules.max_instructions = options.max_instructions > already ? options.max_instructions - already : 0;
    }
    // The time limit covers the stretch since the last stop, not the whole run: with now at 5000,
    // the last stop at 3000 and a limit of 10000, 2000 are used and 8000 remain.
    uint64_t quiet = clock.now - clock.last_stop;
    rules.max_units = options.max_units > quiet ? options.max_units - quiet : 0;
    // A timer already due gives 0 rather than a wrapped difference.
    if (wake_at) rules.wake_units = *wake_at > clock.now ? *wake_at - clock.now : 0;
    rules.units_waited = &clock.now;
    WaitEnd end = wait_for_chip_stop(rules);
    if (end == WaitEnd::aborted) end = WaitEnd::instruction_limit;  // only the limit gives up
    // A wake-up leaves last_stop alone; otherwise a host with a repeating timer would keep pushing
    // the time limit away.
    if (end != WaitEnd::woken) clock.last_stop = clock.now;
    return end;
}

// A woken wait doesn't come this far, because run_batch handles it before analysing a stop, and
// wait_for_stop has already turned an abort into the instruction limit.
RunEnd run_end_of(WaitEnd end) {
    switch (end) {
    case WaitEnd::instruction_limit: return RunEnd::instruction_limit;
    case WaitEnd::time_limit: return RunEnd::time_limit;
    default: return RunEnd::stopped;
    }
}

// The machine `back` instructions before the end, as the history takes it back there;
// the registers read as the debugger reads them then.
BatchResult::Earlier earlier_machine(uint64_t back) {
    BatchResult::Earlier e;
    e.back = back;
    // When the history doesn't reach back that far, kept isn't set and the report says that no
    // earlier state is kept.
    if (history().look_back_instructions(back) != BackResult::done) return e;  // the disk images stay
    e.kept = true;
    // Reading the registers runs the observer, which overwrites register_values with the earlier
    // machine's contents. The run's own values must therefore be copied out before this function
    // is called, and the observer must still be installed.
    read_all_registers();
    e.registers = register_values;
    e.dsp = register_values[reg::DSP];
    e.dsp_line = line_of_address(e.dsp);
    e.phase = bus_phase_text(uint8_t(register_values[reg::SBCL]));
    return e;
}

// The run core's analysis, settled as a batch run settles a stop: there are no
// breakpoints, so only END OF SCRIPTS is the stop instruction's (debug/run_core.h).
void analyse_stop(WaitEnd waited, BatchResult& r) {
    r.end = run_end_of(waited);
    StopReport stop = read_stop(waited);
    // One pass can add two messages, the DMA one before the SCSI one. A pass marked as a
    // breakpoint gets the breakpoint text just when the scripts ran to their end; otherwise it is
    // reported as a plain DMA interrupt.
    for (const StopPass& pass : stop.passes) {
        if (pass.dma_interrupt)
            r.messages.push_back(pass.breakpoint && stop.causes.end_of_scripts ? stop_text::breakpoint
                                                                               : stop_text::dma_interrupt);
        if (pass.scsi_interrupt) r.messages.push_back(stop_text::scsi_interrupt);
    }
    // Settling takes the report itself, so the copy into the result is made after it.
    settle_on_stop(stop, StopInstructions::end_of_scripts_only);
    r.stop = stop;
}

// No leading zeros: 31 gives 0x1f.
std::string hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", value);
    return text;
}

// The expected stop, or the lines saying how this one differs.
void judge_stop(const BatchOptions& options, BatchResult& r) {
    // Expecting the breakpoint vector as an interrupt also counts as expecting the end of the
    // script.
    bool expects_end = options.expect_end || (options.expect_int && *options.expect_int == breakpoint_vector);
    bool ran_off_end = r.stop.causes.end_of_scripts;
    if (ran_off_end && !expects_end) {
        r.failures.push_back("ran off the end of the script: END OF SCRIPTS reached, no interrupt instruction of its own");
    } else if (!r.stop.interrupt_alone() && !ran_off_end) {
        std::string cause = stop_cause_words(r.stop.dstat, r.stop.sstat0);
        if (options.expect_int) r.failures.push_back("expected " + hex(*options.expect_int) + ", got " + cause);
        else if (options.expect_end) r.failures.push_back("expected the end of the script, got " + cause);
        else r.failures.push_back("not an interrupt instruction: " + cause);
    } else if (options.expect_int && r.stop.dsps != *options.expect_int) {
        r.failures.push_back("expected " + hex(*options.expect_int) + ", got " + hex(r.stop.dsps));
    } else if (options.expect_end && !options.expect_int && !ran_off_end) {
        r.failures.push_back("expected the end of the script, got " + hex(r.stop.dsps));
    }
}

// False when an address names nothing: the command line (or the script's expect line)
// was wrong, not the run.
bool check_memory(const BatchOptions& options, const std::vector<ExpectedBytes>& own, BatchResult& r) {
    // An address that can't be resolved is noted and the loop goes on, so one run names each wrong
    // address. Bytes that differ are a failure as well, but leave this true: they concern the run,
    // not the way it was asked for.
    bool resolved = true;
    for (const MemoryDump& d : options.dumps) {
        std::string why;
        std::optional<uint32_t> at = resolve_memory_address(d.address, d.length, why);
        if (!at) {
            r.failures.push_back("--dump: " + d.address + " " + why);
            resolved = false;
            continue;
        }
        r.dumps.push_back({d.address, *at, read_memory(*at, d.length)});
    }
    // The command line's expectations come first, then the listing's own, and their failures are
    // listed in that order.
    std::vector<ExpectedBytes> all = options.expect_bytes;
    all.insert(all.end(), own.begin(), own.end());
    for (const ExpectedBytes& e : all) {
        std::string why;
        std::optional<uint32_t> at = resolve_memory_address(e.address, uint32_t(e.bytes.size()), why);
        if (!at) {
            r.failures.push_back("expected bytes: " + e.address + " " + why);
            resolved = false;
            continue;
        }
        std::string differs = compare_expected_bytes(e, *at, read_memory(*at, uint32_t(e.bytes.size())));
        if (!differs.empty()) r.failures.push_back(differs);
    }
    return resolved;
}

// One line for the summary. The reasons are tried in order of weight: a limit, then the first
// failure, then the end of the script, an interrupt, and any other stop. Further failures don't
// show here, but print_text_report lists them.
std::string stop_words(const BatchResult& r) {
    const StopReport& s = r.stop;
    uint16_t raiser = s.raised_by.line;
    std::string place = raiser != 0   ? "stopped by line " + std::to_string(raiser) + ": " + instruction_text(raiser)
                        : s.line != 0 ? "DSP at line " + std::to_string(s.line) + ": " + instruction_text(s.line)
                                      : "DSP " + hex(s.dsp) + " at no line";
    if (r.end == RunEnd::instruction_limit)
        return "instruction limit reached after " + std::to_string(r.instructions) + " instructions; " + place;
    if (r.end == RunEnd::time_limit) return "time limit reached; " + place;
    if (!r.failures.empty()) return r.failures.front() + "; " + place;
    if (s.causes.end_of_scripts) return "ran off the end of the script; " + place;
    if (s.interrupt_alone()) return "INT " + hex(s.dsps) + "; " + place;
    return std::string(s.sstat0 != 0 ? "SCSI stop: " : "DMA stop: ") + stop_cause_words(s.dstat, s.sstat0) + "; " + place;
}

// A limit outranks the failures, so a run cut short reports the limit even if the memory checks
// failed as well.
int status_of(const BatchResult& r) {
    if (r.end == RunEnd::instruction_limit || r.end == RunEnd::time_limit) return batch_status::limit_reached;
    return r.failures.empty() ? batch_status::success : batch_status::other_stop;
}

void print_bit_list(std::FILE* out, int index, uint8_t value) {
    // Bit 7 is printed first and the descriptions are stored in that same order, hence index 7 -
    // b: bit 7 takes entry 0 and bit 0 takes entry 7.
    for (int b = 7; b >= 0; --b) {
        std::fprintf(out, stop_text::bit_line, (value >> b) & 1, b, bit_descriptions[index][7 - b]);
        std::fputc('\n', out);
    }
}

} // namespace

// Cuts the line at its first semicolon and trims spaces and tabs: "  INT 5 ; done" gives "INT 5".
// Without a semicolon find returns npos and the whole line is kept; a blank or comment line gives
// an empty string.
std::string instruction_text(uint16_t line) {
    std::string_view text = line_text(line);
    text = text.substr(0, text.find(';'));
    size_t first = text.find_first_not_of(" \t"), last = text.find_last_not_of(" \t");
    return first == std::string_view::npos ? std::string() : std::string(text.substr(first, last + 1 - first));
}

// Each early return leaves the reason in problems and a line of it in summary. Until the chip
// starts r.end stays at not_run, which the later steps test.
BatchResult run_batch(const BatchOptions& options, const InstructionCounter& instructions,
                      const InstructionLimit& limit, std::FILE* err) {
    BatchResult r;
    // The array outlives a run, so values from an earlier call are cleared before the observer
    // starts to fill it.
    register_values.fill(0);
    set_register_read_observer(remember_read);
    report_stream = err;
    register_files.reporter = print_register_file_report;
    // Whatever way the run ends, nothing of it is told anything afterwards.
    struct Unhook {
        ~Unhook() {
            set_register_read_observer(nullptr);
            register_files.reporter = nullptr;
            report_stream = nullptr;
        }
    } unhook;
    wn_init();
    ScriptExpectations own = read_script_expectations(options.listing);
    // What the listing says about its own end goes on top of the command line: its interrupt
    // replaces the one given, and its end is added. The copy serves the judging after the run,
    // while the run itself goes by options.
    BatchOptions expected = options;
    if (own.interrupt) expected.expect_int = own.interrupt;
    if (own.end) expected.expect_end = true;
    for (const std::string& line : own.problems) problem(r, err, options.listing + ": " + line);
    if (!own.problems.empty()) {
        r.status = batch_status::usage;
        r.summary = r.problems.front();
        return r;
    }
    // The status isn't set on this path and keeps the result's default. The summary joins the
    // headline "... cannot be loaded:" with the first reason under it; a name that is no regular
    // file has a single line.
    if (!loads(options, r, err)) {
        r.summary = r.problems.size() > 1 ? r.problems[0] + " " + r.problems[1] : r.problems.front();
        return r;
    }
    // Comes after the listing, whose load is handed chip_reset; the other way round, a reset could
    // follow the register file's values.
    if (!options.registers_file.empty()) {
        if (std::string why = regular_file_problem(find_file_name(options.registers_file)); !why.empty()) {
            problem(r, err, "register file " + options.registers_file + " cannot be read: " + why);
            r.summary = r.problems.back();
            return r;
        }
        load_register_file(options.registers_file.c_str());
    }
    // Without a start line the last line of the listing is taken. A label given in the options
    // overrides both, and a label that isn't found ends the run here as a usage error.
    uint16_t start = listing.start_line != 0 ? listing.start_line : listing.line_count;
    const Symbol* start_label = options.start_label.empty() ? nullptr : find_label(options.start_label);
    if (start_label != nullptr) start = start_label->line;
    if (!options.start_label.empty() && start_label == nullptr) {
        problem(r, err, "no label " + options.start_label + " in " + options.listing);
        r.status = batch_status::usage;
        r.summary = r.problems.back();
        return r;
    }

    // Both address checks report before the test below gives up, so one attempt shows the problems
    // of both.
    for (const std::string& line : unresolved_addresses(options.dumps, options.expect_bytes, own.bytes, options.listing))
        problem(r, err, line);
    if (std::string why; !options.last_write.empty() && !resolve_memory_address(options.last_write, 1, why))
        problem(r, err, "--last-write: " + why);
    if (!r.problems.empty()) {  // nothing runs for a check that could not be made
        r.status = batch_status::usage;
        r.summary = r.problems.front();
        return r;
    }

    std::string why;
    // A null host with an empty why means that no host was asked for; the run then goes on without
    // one. Text in why is a failure to make the host, while unready holds one that was made but
    // couldn't be prepared.
    std::unique_ptr<Host> host = make_batch_host(options.host_program, options.host_rules, options.listing, why);
    std::optional<HostProblem> unready = host ? host->prepare() : std::nullopt;
    if (!why.empty() || unready) {
        problem(r, err, !why.empty() ? why : unready->text);
        r.status = unready && unready->host_failed ? batch_status::host_failed : batch_status::cannot_load;
        r.summary = r.problems.back();
        return r;
    }

    // Counted from before the start, so that instructions executed by the start itself are part of
    // the total. The limit has to be in place by then too.
    uint64_t first = instructions();
    if (limit.set) limit.set(options.max_instructions);
    uint32_t start_address = line_code_address(start).physical();
    HostTelling tell{r.host_stops, err, options.trace_note};
    std::optional<HostOutcome> host_end;
    // A host starts the chip itself and may end the run straight away, in which case the loop
    // below isn't entered. Without a host the address is loaded before the chip is set going.
    if (host) {
        if (HostOutcome o = host_starts(*host, start_address, tell); o.finished) host_end = o;
    } else {
        load_dsp(start_address);
        start_chip(RunMode::full_run);
    }
    // Each stop the host answers goes on with the run; the stop it leaves (or an end it
    // decides) is the run's end, reported as ever.
    const BatchResult before_stop = r;
    RunClock clock;
    // The number counts the stops handed to the host, from 1; timer wake-ups don't raise it. A
    // host outcome set inside the loop ends it through the condition.
    for (int number = 1; !host_end;) {
        WaitEnd waited = wait_for_stop(options, instructions, first, limit, clock, host ? host->next_timer() : std::nullopt);
        // Nothing has stopped yet, so there is nothing to analyse: the host deals with its due
        // timers and the wait resumes unless it finished the run.
        if (waited == WaitEnd::woken) {
            if (HostOutcome o = host_takes_timers(*host, clock.now, tell); o.finished) host_end = o;
            continue;
        }
        r.instructions = instructions() - first;
        // The chip's time is counted in microseconds, so a limit of 2500000 is reported as 2500
        // ms.
        if (waited == WaitEnd::instruction_limit)
            r.messages.push_back("Instruction limit reached: the chip was aborted after " +
                                 std::to_string(r.instructions) + " instructions");
        else if (waited == WaitEnd::time_limit)
            r.messages.push_back("Time limit reached: the chip was aborted after " +
                                 std::to_string(options.max_units / 1000) + " ms of its time without a stop");
        analyse_stop(waited, r);
        // A limit ends the run even with a host, which isn't asked about it; without a host the
        // first stop is the last.
        if (r.end != RunEnd::stopped || !host) break;
        HostOutcome outcome = host_takes_stop(*host, host_stop_of(r.stop, number++, clock.now), tell);
        if (outcome.finished) {
            host_end = outcome;
            break;
        }
        // The host's lines are moved out first because restoring the snapshot would overwrite
        // them. They are the one thing kept from an answered stop.
        std::vector<std::string> stops = std::move(r.host_stops);
        r = before_stop;
        r.host_stops = std::move(stops);
    }
    // r.end is still not_run here because no stop was analysed, or because the last one answered
    // was wiped by the snapshot.
    if (host_end && r.end == RunEnd::not_run) {  // ended at the start or by a timer: the chip as it stands
        r.instructions = instructions() - first;
        analyse_stop(WaitEnd::stopped, r);
    }
    // With the run over, the limit is raised to the largest count.
    if (limit.set) limit.set(~0ull);
    // Copied now, since earlier_machine refills the shared array further down.
    r.registers = register_values;
    // With a host, success is its finish(true) (a rule's end = "success") or the
    // interrupt expected.
    bool nothing_expected = !expected.expect_int && !expected.expect_end;
    std::optional<int> host_status = host_end ? host_end->status : std::nullopt;
    // A host that ended the run with another status supplies its own failure. A stop it left
    // unanswered fails if no interrupt or end was expected, and is judged as usual otherwise. A
    // host's success skips the judging, and a limit adds no failure here because status_of deals
    // with it.
    if (host_status && *host_status != batch_status::success) r.failures.push_back(host_end->failure);
    else if (r.end == RunEnd::stopped && !host_status && host && nothing_expected)
        r.failures.push_back("the host does not answer this stop, and no interrupt was expected");
    else if (r.end == RunEnd::stopped && !host_status) judge_stop(expected, r);
    // Must precede the status and the summary: it may add failures that both of them read.
    bool addresses_found = check_memory(expected, own.bytes, r);
    // A wrong address outranks the rest, then a host that failed; what remains is decided by the
    // limits and the failures.
    r.status = !addresses_found                           ? batch_status::usage
               : host_status == batch_status::host_failed ? batch_status::host_failed
                                                          : status_of(r);
    r.summary = stop_words(r);
    if (std::string why; !options.last_write.empty() && r.end != RunEnd::not_run)
        r.last_write = last_write_report(options.last_write, why);  // before --back takes the machine back
    // Kept to the end because it takes the machine back: memory read after it would no longer be
    // the run's.
    if (options.back != 0 && r.end != RunEnd::not_run) r.earlier = earlier_machine(options.back);
    return r;
}

namespace {

void print_earlier(const BatchResult::Earlier& e, std::FILE* out) {
    std::fprintf(out, "\n%llu instructions before the end:\n", static_cast<unsigned long long>(e.back));
    if (!e.kept) {
        std::fprintf(out, "No earlier state kept\n");
        return;
    }
    if (e.dsp_line != 0) std::fprintf(out, "DSP=0x%08x line %u: %s\n", e.dsp, e.dsp_line, line_text(e.dsp_line));
    else std::fprintf(out, "DSP=0x%08x\n%s\n", e.dsp, stop_text::dsp_unknown);
    std::fprintf(out, "bus: %s\n", e.phase.c_str());
    for (int k = 0; k < register_count; ++k) {
        std::string name = trimmed(register_mnemonics[k]);
        // Two hex digits to a byte: a register 4 bytes wide prints 8 digits, one of a single byte
        // prints 2.
        int digits = 2 * register_table[size_t(k)].width;
        std::fprintf(out, "%-6s = 0x%0*x;\n", name.c_str(), digits, e.registers[size_t(k)]);
    }
}

} // namespace

// Writes the host's lines and the messages first, then the stop, the failures, the registers and
// the memory dumps, with the last write and the earlier state at the end if they were asked for.
// It only reads the result, so the chip may have moved on by then. False means that the stream has
// recorded a write error.
bool print_text_report(const BatchResult& r, std::FILE* out) {
    for (const std::string& line : r.host_stops) std::fprintf(out, "%s\n", line.c_str());
    for (const std::string& line : r.messages) std::fprintf(out, "%s\n", line.c_str());
    const StopReport& s = r.stop;
    std::fprintf(out, stop_text::dstat_value, s.dstat);
    std::fputc('\n', out);
    print_bit_list(out, reg::DSTAT, s.dstat);
    std::fprintf(out, stop_text::sstat0_value, s.sstat0);
    std::fputc('\n', out);
    print_bit_list(out, reg::SSTAT0, s.sstat0);
    if (s.line != 0) std::fprintf(out, "DSP=0x%08x line %u: %s\n", s.dsp, s.line, line_text(s.line));
    else std::fprintf(out, "DSP=0x%08x\n%s\n", s.dsp, stop_text::dsp_unknown);
    std::fprintf(out, "DSPS=0x%08x\n", s.dsps);
    if (uint16_t raiser = s.raised_by.line; raiser != 0)
        std::fprintf(out, "stopped by line %u: %s\n", raiser, instruction_text(raiser).c_str());
    for (const std::string& line : r.failures) std::fprintf(out, "%s\n", line.c_str());

    // Every register as a register file writes it, one "NAME = value;" a line.
    std::fprintf(out, "\n");
    // Prints the values saved in the result, not the shared array, which by now may hold the state
    // that --back went to.
    for (int k = 0; k < register_count; ++k) {
        std::string name = trimmed(register_mnemonics[k]);
        int digits = 2 * register_table[size_t(k)].width;
        std::fprintf(out, "%-6s = 0x%0*x;\n", name.c_str(), digits, r.registers[size_t(k)]);
    }
    for (const BatchResult::Dump& d : r.dumps) {
        std::fprintf(out, "\nmemory at %s (0x%08x), %zu bytes:\n", d.address.c_str(), d.physical, d.bytes.size());
        std::fputs(hex_dump(d.physical, d.bytes).c_str(), out);
    }
    if (r.last_write) print_last_write(*r.last_write, out);
    if (r.earlier) print_earlier(*r.earlier, out);
    return !std::ferror(out);
}

} // namespace zintu
