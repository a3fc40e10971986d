#include "debug/stop_analysis.h"

#include <cstdio>

#include "chip_window/bit_list.h"
#include "chip/register_table.h"
#include "chip/chip_access.h"
#include "chip/stop_causes.h"
#include "chip_window/register_window.h"
#include "chip/stop_texts.h"
#include "debug/code_window.h"
#include "debug/going_back.h"
#include "debug/run_core.h"
#include "debug/watch_report.h"
#include "listing/loaded_listing.h"
#include "platform/bus.h"
#include "screen/video.h"
#include "screen/window.h"
#include "ui/colors.h"
#include "ui/message_box.h"

namespace zintu {

namespace {

uint16_t bit_value_attr() { return make_attr(7, 4, 0, 0); }

// A key while the chip shows nothing lets the user give up on it.
bool user_gives_up() {
    if (!key_waiting()) return false;
    read_key();
    message_box("ERROR:\nNo interrupt yet, press ESC when you think its there!", error_colour());
    return true;
}

WaitRules interactive_wait() {
    WaitRules rules;
    rules.spend_passes = count_empty_loop;
    rules.give_up = user_gives_up;
    rules.before_abort = [] { message_box("ERROR:\nStill no interrupt\nAborting Script Execution. ", error_colour()); };
    return rules;
}

// "<what>\n<register>=0x.." for a stop report.
void stop_text_of(char* text, size_t size, const char* what, const char* value_format, uint8_t value) {
    // snprintf gives the length it wanted, so the value is added only if the first part fitted
    // whole.
    int n = std::snprintf(text, size, "%s\n", what);
    if (n > 0 && size_t(n) < size) std::snprintf(text + n, size - size_t(n), value_format, value);
}

// One pass shown as it is made: false when a loop run's breakpoint ends the passes at
// once. A plain single step shows nothing; every other stop ends a loop run.
bool show_pass(const StopPass& pass, OneTimeStopShown shown) {
    char text[80];
    if (pass.dma_interrupt && !pass.plain_step) {
        if (pass.breakpoint && code_window.loop_counter != 0) return false;
        const char* what = pass.one_time     ? stop_text::cursor_reached
                           : pass.breakpoint ? stop_text::breakpoint
                                             : stop_text::dma_interrupt;
        stop_text_of(text, sizeof text, what, stop_text::dstat_value, pass.dstat);
        code_window.loop_counter = 0;
        if (!(pass.one_time && shown == OneTimeStopShown::not_at_all))
            message_box(text, report_colour(), bit_lines(reg::DSTAT, pass.dstat, bit_value_attr()));
    }
    if (pass.scsi_interrupt) {
        code_window.loop_counter = 0;
        stop_text_of(text, sizeof text, stop_text::scsi_interrupt, stop_text::sstat0_value, pass.sstat0);
        message_box(text, report_colour(), bit_lines(reg::SSTAT0, pass.sstat0, bit_value_attr()));
    }
    return true;
}

StopAnswerer stop_answerer;

// A stop a driver hears of: an interrupt other than the step alone, and not the
// debugger's own stop instruction.
bool a_drivers_stop(const StopReport& stop) {
    if (stop.causes.breakpoint || stop.wait_end != WaitEnd::stopped) return false;
    uint8_t dma_causes = stop.dstat & stop_cause::dstat_cause_mask & uint8_t(~stop_cause::dstat_single_step);
    return stop.causes.scsi_interrupt || (stop.causes.dma_interrupt && dma_causes != 0);
}

// The host's answer: DSP where it loaded it, and its line on the bottom row.
void answer_the_stop(StopReport& stop) {
    if (!stop_answerer || !a_drivers_stop(stop)) return;
    std::string said = stop_answerer(stop);
    stop.dsp = read_register(reg::DSP);
    stop.line = line_of_address(stop.dsp);
    if (!said.empty()) wn_helpline(said.c_str());
}

} // namespace

void set_stop_answerer(StopAnswerer answerer) { stop_answerer = std::move(answerer); }

uint16_t wait_for_stop(uint16_t top, OneTimeStopShown shown, StopReport* report) {
    WaitEnd end = wait_for_chip_stop(interactive_wait());
    if (end == WaitEnd::aborted) code_window.loop_counter = 0;
    StopReport stop = read_stop(end, [shown](const StopPass& pass) { return show_pass(pass, shown); });
    if (stop.causes.watch) {
        code_window.loop_counter = 0;
        report_watch_hit(*stop.causes.watch);
    }
    if (code_window.loop_counter != 0 && stop.causes.breakpoint) {  // a loop iteration's end
        note_chip_stopped();
        note_stop(stop);
        if (report != nullptr) *report = stop;
        return top;
    }
    settle_on_stop(stop);
    answer_the_stop(stop);
    code_window.exec_line = stop.line;
    if (stop.line == 0) message_box(stop_text::dsp_unknown, error_colour());
    else code_window.cursor_line = stop.line;
    note_chip_stopped();
    note_stop(stop);
    std::string notice = bus().take_notice();  // a trace that lost lines, said once
    if (!notice.empty()) message_box(notice.c_str(), error_colour());
    if (report != nullptr) *report = stop;
    return top_line_showing(code_window.cursor_line, top);
}

} // namespace zintu
