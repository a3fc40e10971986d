#include "debug/stop_analysis.h"

#include <cstdio>
#include <optional>

#include "chip/bit_list.h"
#include "chip/chip_access.h"
#include "chip/register_table.h"
#include "chip/register_window.h"
#include "chip/stop_causes.h"
#include "chip/stop_texts.h"
#include "debug/breakpoints.h"
#include "debug/code_window.h"
#include "debug/watch_report.h"
#include "listing/loaded_listing.h"
#include "memory/memory_watches.h"
#include "screen/video.h"
#include "ui/colors.h"
#include "ui/message_box.h"

namespace zintu {

namespace {

using namespace stop_cause;
static_assert(breakpoint_vector == stop_instruction[1], "a breakpoint stop is told by what the stop instruction leaves");

constexpr uint16_t rows_shown = 11;

uint16_t error_attr() { return make_attr(0, 4, 0, 8); }
uint16_t report_attr() { return make_attr(0, 2, 0, 8); }

bool interrupt_pending() { return stop_cause::interrupt_pending(uint8_t(read_register(reg::ISTAT))); }
// A stop on watched memory raises no interrupt: the chip only halts.
bool stopped() { return interrupt_pending() || memory_watch_hit().has_value(); }

// What one analysis decides once, before it moves DSP.
struct StopFacts {
    std::optional<bool> stepped_onto_planted;
};

// A single step onto a planted breakpoint reports the step and the interrupt together.
// It is still that breakpoint's stop: taken for anything else, the step would have run
// the planted interrupt in place of the line's own instruction, gone past it and left the
// breakpoint in place.
bool stepped_onto_planted_breakpoint(StopFacts& facts) {
    if (!facts.stepped_onto_planted) {
        uint16_t line = line_of_address(read_register(reg::DSP) - stop_instruction_size);
        facts.stepped_onto_planted = line != 0 && breakpoint_planted_at(line_code_address(line));
    }
    return *facts.stepped_onto_planted;
}

// The interrupt instruction of a planted breakpoint or of END OF SCRIPTS, alone (or with
// the step, on a planted breakpoint); DSPS is read afresh each time.
bool breakpoint_stop(StopFacts& facts) {
    uint8_t cause = register_table[reg::DSTAT].last_low_byte & dstat_cause_mask;
    bool interrupt_instruction =
        cause == dstat_interrupt_instruction ||
        (cause == (dstat_interrupt_instruction | dstat_single_step) && stepped_onto_planted_breakpoint(facts));
    return interrupt_instruction && read_register(reg::DSPS) == breakpoint_vector;
}

// Polls until an interrupt is pending or the user presses a key; a chip that still shows
// nothing after the user's second key is aborted, which ends a loop run.
void wait_for_interrupt() {
    while (!stopped()) {
        if (key_waiting()) {
            read_key();
            message_box("ERROR:\nNo interrupt yet, press ESC when you think its there!", error_attr());
            break;
        }
        count_empty_loop(passes_between_polls);
    }
    if (stopped()) return;
    message_box("ERROR:\nStill no interrupt\nAborting Script Execution. ", error_attr());
    write_register(reg::ISTAT, istat_abort);
    write_register(reg::ISTAT, 0x00);
    code_window.loop_counter = 0;
}

// "<what>\n<register>=0x.." for a stop report.
void stop_report(char* text, size_t size, const char* what, const char* value_format, uint8_t value) {
    int n = std::snprintf(text, size, "%s\n", what);
    if (n > 0 && size_t(n) < size) std::snprintf(text + n, size - size_t(n), value_format, value);
}

// One pass of the analysis: false when a loop run's breakpoint ends the passes at once.
bool report_pending_interrupts(StopFacts& facts) {
    uint8_t istat = uint8_t(read_register(reg::ISTAT));
    read_all_registers();
    char text[80];
    if (istat & istat_dma_interrupt) {
        uint8_t dstat = register_table[reg::DSTAT].last_low_byte;
        stop_report(text, sizeof text, stop_text::dma_interrupt, stop_text::dstat_value, dstat);
        if ((dstat & dstat_cause_mask) != dstat_single_step) {
            if (breakpoint_stop(facts)) {
                if (code_window.loop_counter != 0) return false;
                stop_report(text, sizeof text, stop_text::breakpoint, stop_text::dstat_value, dstat);
            }
            code_window.loop_counter = 0;
            message_box(text, report_attr(), bit_lines(reg::DSTAT, dstat, make_attr(7, 4, 0, 0)));
        }
    }
    if (istat & istat_scsi_interrupt) {
        code_window.loop_counter = 0;
        uint8_t sstat0 = register_table[reg::SSTAT0].last_low_byte;
        stop_report(text, sizeof text, stop_text::scsi_interrupt, stop_text::sstat0_value, sstat0);
        message_box(text, report_attr(), bit_lines(reg::SSTAT0, sstat0, make_attr(7, 4, 0, 0)));
    }
    return true;
}

void report_stop(StopFacts& facts) {
    for (int pass = 1;; ++pass) {
        if (!report_pending_interrupts(facts)) return;
        if (!interrupt_pending() || pass >= max_analysis_passes) return;
    }
}

// A stop on the interrupt instruction leaves DSP 8 bytes past it: put it back on it.
void back_up_onto_breakpoint() {
    write_register(reg::DSP, read_register(reg::DSP) - stop_instruction_size);
}

// Only a breakpoint the user planted is removed. The same stop is also made by END OF
// SCRIPTS (whose label lines share its address) and by a script's own interrupt
// instruction with the breakpoint's vector: toggling there would plant one instead.
void remove_breakpoint_stopped_on(uint16_t line) {
    if (line == listing.line_count) return;
    if (!breakpoint_planted_at(line_code_address(line))) return;
    toggle_breakpoint(line);
}

bool out_of_view(uint16_t line, uint16_t top) { return line < top || uint32_t(line) >= uint32_t(top) + rows_shown; }

} // namespace

uint16_t wait_for_stop(uint16_t top) {
    wait_for_interrupt();
    StopFacts facts;
    report_stop(facts);
    if (std::optional<WatchHit> hit = memory_watch_hit()) {
        code_window.loop_counter = 0;
        report_watch_hit(*hit);
    }
    if (code_window.loop_counter != 0 && breakpoint_stop(facts)) {  // a loop iteration's end
        note_chip_stopped();
        return top;
    }
    if (breakpoint_stop(facts)) back_up_onto_breakpoint();
    code_window.exec_line = line_of_address(read_register(reg::DSP));
    if (code_window.exec_line == 0) {
        message_box(stop_text::dsp_unknown, error_attr());
    } else {
        code_window.cursor_line = code_window.exec_line;
        if (breakpoint_stop(facts)) remove_breakpoint_stopped_on(code_window.cursor_line);
    }
    note_chip_stopped();
    return out_of_view(code_window.cursor_line, top) ? code_window.cursor_line : top;
}

} // namespace zintu
