#include "debug/run_core.h"

#include <algorithm>
#include <optional>

#include "chip/chip_access.h"
#include "chip/register_table.h"
#include "chip/stop_causes.h"
#include "debug/breakpoints.h"
#include "listing/loaded_listing.h"
#include "memory/memory_watches.h"

namespace zintu {

namespace {

using namespace stop_cause;
static_assert(breakpoint_vector == stop_instruction[1], "a breakpoint stop is told by what the stop instruction leaves");

constexpr uint8_t dcntl_single_step = 0x10;
constexpr uint8_t dcntl_start = 0x04;
constexpr uint8_t dmode_manual_start = 0x01;
constexpr uint8_t istat_sigp = 0x20;

void set_register_bits(int index, uint32_t bits) { write_register(index, read_register(index) | bits); }

void start_single_step() {
    write_register(reg::DCNTL, (read_register(reg::DCNTL) | dcntl_single_step) & uint32_t(~dcntl_start & 0xFF));
    set_register_bits(reg::DCNTL, dcntl_single_step | dcntl_start);
}

void start_full_run() {
    write_register(reg::DCNTL, dcntl_single_step);
    write_register(reg::DCNTL, 0x00);
    write_register(reg::DCNTL, dcntl_start);
}

bool interrupt_pending() { return stop_cause::interrupt_pending(uint8_t(read_register(reg::ISTAT))); }
// A stop on watched memory raises no interrupt: the chip only halts.
bool chip_stopped() { return interrupt_pending() || memory_watch_hit().has_value(); }

void abort_chip() {
    write_register(reg::ISTAT, istat_abort);
    write_register(reg::ISTAT, 0x00);
}

// What one analysis decides once, before it moves DSP.
struct AnalysisFacts {
    std::optional<bool> stepped_onto_planted;
};

// A single step onto a planted breakpoint reports the step and the interrupt together.
// It is still that breakpoint's stop: taken for anything else, the step would have run
// the planted interrupt in place of the line's own instruction, gone past it and left the
// breakpoint in place.
bool stepped_onto_planted_breakpoint(AnalysisFacts& facts) {
    if (!facts.stepped_onto_planted) {
        uint16_t line = line_of_address(read_register(reg::DSP) - stop_instruction_size);
        facts.stepped_onto_planted = line != 0 && breakpoint_planted_at(line_code_address(line));
    }
    return *facts.stepped_onto_planted;
}

// The cause of a breakpoint stop in DSTAT's last read: the interrupt instruction alone,
// or with the step on a planted breakpoint. DSPS then tells whose instruction it was.
bool breakpoint_cause(AnalysisFacts& facts) {
    uint8_t cause = register_table[reg::DSTAT].last_low_byte & dstat_cause_mask;
    return cause == dstat_interrupt_instruction ||
           (cause == (dstat_interrupt_instruction | dstat_single_step) && stepped_onto_planted_breakpoint(facts));
}

StopPass read_pass(AnalysisFacts& facts) {
    uint8_t istat = uint8_t(read_register(reg::ISTAT));
    read_all_registers();
    StopPass pass;
    pass.dma_interrupt = (istat & istat_dma_interrupt) != 0;
    pass.scsi_interrupt = (istat & istat_scsi_interrupt) != 0;
    pass.dstat = register_table[reg::DSTAT].last_low_byte;
    pass.sstat0 = register_table[reg::SSTAT0].last_low_byte;
    if (pass.dma_interrupt) {
        pass.plain_step = (pass.dstat & dstat_cause_mask) == dstat_single_step;
        pass.breakpoint =
            !pass.plain_step && breakpoint_cause(facts) && read_register(reg::DSPS) == breakpoint_vector;
        pass.one_time = pass.breakpoint && one_time_stop_at(read_register(reg::DSP) - stop_instruction_size);
    }
    return pass;
}

// The size of the instruction at a code address: 0 when it cannot be read.
uint32_t instruction_size_at(FarPtr at) {
    uint32_t words[2];
    return read_code_words(at, words) ? instruction_size(words[0]) : 0;
}

// The instruction that ends right where DSP points, the one that raised the stop (DSP is
// past it); of a label and its instruction at one address, the instruction.
StopRaiser instruction_before(uint32_t dsp) {
    StopRaiser best;
    for (uint16_t n = listing.start_line; n != 0 && n <= listing.line_count; ++n) {
        FarPtr code = line_code_address(n);
        if (code.is_null() || code.physical() >= dsp) continue;
        if (best.line == 0 || code.physical() >= best.address) best = StopRaiser{n, code.physical(), 0};
    }
    if (best.line == 0) return {};
    best.size = instruction_size_at(line_code_address(best.line));
    return best.address + best.size == dsp ? best : StopRaiser{};
}

bool at_end_of_scripts(uint32_t address) {
    return listing.line_count != 0 && address == line_code_address(listing.line_count).physical();
}

void gather(StopReport& stop, const StopPass& pass) {
    stop.passes.push_back(pass);
    if (pass.dma_interrupt) {
        stop.causes.dma_interrupt = true;
        stop.dstat |= pass.dstat;
    }
    if (pass.scsi_interrupt) {
        stop.causes.scsi_interrupt = true;
        stop.sstat0 |= pass.sstat0;
    }
}

} // namespace

namespace {
std::function<void()> start_observer;
} // namespace

void set_start_observer(std::function<void()> observer) { start_observer = std::move(observer); }

void start_chip(RunMode mode, const std::function<void()>& hold) {
    if (start_observer) start_observer();
    switch (mode) {
    case RunMode::single_step: start_single_step(); return;
    case RunMode::next_slow_step: set_register_bits(reg::DCNTL, dcntl_single_step | dcntl_start); return;
    case RunMode::full_run:
    case RunMode::loop_iteration: start_full_run(); return;
    case RunMode::keyed_run:
    case RunMode::sigp_run:
        start_full_run();
        if (hold) hold();
        if (mode == RunMode::sigp_run) write_register(reg::ISTAT, istat_sigp);
        return;
    }
}

void load_dsp(uint32_t physical) {
    set_register_bits(reg::DMODE, dmode_manual_start);
    write_register(reg::DSP, physical);
    read_register(reg::DMODE);
    read_register(reg::DSP);
}

void reload_dsp_for_next_iteration(uint32_t physical) {
    set_register_bits(reg::DMODE, dmode_manual_start);
    write_register(reg::DSP, physical);
    read_register(reg::DMODE);
}

uint32_t dsp_address_of_line(uint16_t line) {
    if (line == 0 || line > listing.line_count || line < listing.start_line) return 0;
    FarPtr code = line_code_address(line);
    return code.is_null() ? 0 : code.physical();
}

namespace {

WaitEnd wait_and_count(const WaitRules& rules, uint64_t& units) {
    const uint64_t first = rules.instructions ? rules.instructions() : 0;
    while (!chip_stopped()) {
        uint64_t done = rules.instructions ? rules.instructions() - first : 0;
        WaitEnd limit = done >= rules.max_instructions ? WaitEnd::instruction_limit
                        : units >= rules.max_units     ? WaitEnd::time_limit
                                                       : WaitEnd::stopped;
        if (limit != WaitEnd::stopped) {
            abort_chip();
            return limit;
        }
        if (units >= rules.wake_units) return WaitEnd::woken;
        if (rules.give_up && rules.give_up()) {
            if (chip_stopped()) return WaitEnd::stopped;
            if (rules.before_abort) rules.before_abort();
            abort_chip();
            return WaitEnd::aborted;
        }
        uint64_t pause = std::min<uint64_t>({passes_between_polls, rules.max_instructions - done,
                                             rules.max_units - units, rules.wake_units - units});
        rules.spend_passes(uint32_t(pause));
        units += pause;
    }
    return WaitEnd::stopped;
}

} // namespace

WaitEnd wait_for_chip_stop(const WaitRules& rules) {
    uint64_t units = 0;
    WaitEnd end = wait_and_count(rules, units);
    if (rules.units_waited != nullptr) *rules.units_waited += units;
    return end;
}

StopReport read_stop(WaitEnd wait_end, const PassObserver& on_pass) {
    StopReport stop;
    stop.wait_end = wait_end;
    AnalysisFacts facts;
    for (int pass = 1;; ++pass) {
        StopPass made = read_pass(facts);
        gather(stop, made);
        if (on_pass && !on_pass(made)) break;
        if (!interrupt_pending() || pass >= max_analysis_passes) break;
    }
    if (!stop.causes.dma_interrupt) stop.dstat = register_table[reg::DSTAT].last_low_byte;
    stop.dsps = read_register(reg::DSPS);
    stop.causes.interrupt_instruction = stop.causes.dma_interrupt && (stop.dstat & dstat_interrupt_instruction) != 0;
    stop.causes.breakpoint = breakpoint_cause(facts) && stop.dsps == breakpoint_vector;
    uint32_t dsp = read_register(reg::DSP);
    stop.causes.one_time = stop.causes.breakpoint && one_time_stop_at(dsp - stop_instruction_size);
    stop.causes.end_of_scripts = stop.causes.breakpoint && at_end_of_scripts(dsp - stop_instruction_size);
    stop.causes.watch = memory_watch_hit();
    // An abort stops the chip wherever it is: only a stop of the chip's own is raised by
    // the instruction DSP has just passed.
    if (wait_end == WaitEnd::stopped) stop.raised_by = instruction_before(dsp);
    return stop;
}

void settle_on_stop(StopReport& stop, StopInstructions whose) {
    clear_one_time_stop();  // whatever stopped the chip, the one-time stop is done
    // A stop on the stop instruction leaves DSP 8 bytes past it: put it back on it.
    bool on_stop_instruction =
        whose == StopInstructions::breakpoints ? stop.causes.breakpoint : stop.causes.end_of_scripts;
    if (on_stop_instruction) write_register(reg::DSP, read_register(reg::DSP) - stop_instruction_size);
    stop.dsp = read_register(reg::DSP);
    stop.line = line_of_address(stop.dsp);
    stop.breakpoint_line = 0;
    if (whose != StopInstructions::breakpoints || !stop.causes.breakpoint || stop.line == 0 ||
        stop.line == listing.line_count)
        return;
    // Only a breakpoint the user planted is removed. The same stop is also made by END
    // OF SCRIPTS (whose label lines share its address) and by a script's own interrupt
    // instruction with the breakpoint's vector: toggling there would plant one instead.
    stop.breakpoint_line = breakpoint_line_at(line_code_address(stop.line));
    if (stop.breakpoint_line != 0) toggle_breakpoint(stop.line);
}

} // namespace zintu
