#include "debug/run_targets.h"

#include "chip/chip_access.h"
#include "chip/register_table.h"
#include "debug/breakpoints.h"
#include "debug/run_core.h"
#include "debug/stop_analysis.h"
#include "listing/loaded_listing.h"

namespace zintu {

namespace {

bool is_call(uint32_t w1) { return (w1 >> 27) == 0x11; }  // transfer class, opcode 001

// A single step that ended as a plain step, with nothing else to report.
bool plain_step(const StopReport& stop) {
    return stop.wait_end == WaitEnd::stopped && !stop.causes.scsi_interrupt && !stop.causes.watch &&
           stop.passes.size() == 1 && stop.passes[0].plain_step;
}

// The full run to a one-time stop at `at`; a single step where none can be planted.
uint16_t run_to(FarPtr at, uint16_t top, OneTimeStopShown shown) {
    if (!set_one_time_stop(at)) {
        start_chip(RunMode::single_step);
        return wait_for_stop(top);
    }
    start_chip(RunMode::full_run);
    return wait_for_stop(top, shown);
}

} // namespace

uint16_t run_to_line(uint16_t line, uint16_t top) {
    uint32_t target = dsp_address_of_line(line);
    if (target == 0) return top;
    if (read_register(reg::DSP) == target) {
        start_chip(RunMode::single_step);
        StopReport step;
        top = wait_for_stop(top, OneTimeStopShown::as_cursor_reached, &step);
        if (!plain_step(step)) return top;
    }
    return run_to(line_code_address(line), top, OneTimeStopShown::as_cursor_reached);
}

uint16_t step_over(uint16_t top) {
    uint16_t line = line_of_address(read_register(reg::DSP));
    if (line == 0) return top;
    FarPtr at = line_code_address(line);
    uint32_t words[2];
    if (!read_code_words(at, words) || !is_call(words[0]) || at.offset > 0xFFFF - instruction_bytes) {
        start_chip(RunMode::single_step);
        return wait_for_stop(top);
    }
    return run_to(FarPtr{at.segment, uint16_t(at.offset + instruction_bytes)}, top, OneTimeStopShown::not_at_all);
}

} // namespace zintu
