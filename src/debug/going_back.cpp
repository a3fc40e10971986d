#include "debug/going_back.h"

#include "chip/chip_access.h"
#include "chip/register_table.h"
#include "chip_window/register_window.h"
#include "debug/breakpoints.h"
#include "debug/code_window.h"
#include "listing/loaded_listing.h"
#include "platform/history.h"
#include "ui/colors.h"
#include "ui/message_box.h"

namespace zintu {

namespace {

// As after a stop, but with nothing to report: the registers, then `>>` and the cursor
// on DSP's line (a DSP on no line leaves the cursor and shows no `>>`).
uint16_t show_where_it_stands(uint16_t top) {
    read_all_registers();
    code_window.exec_line = line_of_address(read_register(reg::DSP));
    if (code_window.exec_line != 0) code_window.cursor_line = code_window.exec_line;
    note_chip_stopped();
    return top_line_showing(code_window.cursor_line, top);
}

// A point inside a run to the cursor or a step over has its one-time stop planted: it
// belonged to that start, which is undone, so it is taken away before anything runs.
uint16_t after_going_back(BackResult result, uint16_t top) {
    if (result == BackResult::no_earlier_state) {
        message_box("No earlier state kept", error_colour());
        return top;
    }
    clear_one_time_stop();
    return show_where_it_stands(top);
}

} // namespace

uint16_t step_back_one_instruction(uint16_t top) { return after_going_back(history().step_back(), top); }

uint16_t back_to_last_start(uint16_t top) { return after_going_back(history().back_to_last_start(), top); }

void note_start_key() { history().mark_start(); }

} // namespace zintu
