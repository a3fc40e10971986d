#include "debug/going_back.h"

#include <cstdio>
#include <string>

#include "chip/chip_access.h"
#include "chip/register_table.h"
#include "chip_window/register_window.h"
#include "debug/breakpoints.h"
#include "debug/code_window.h"
#include "debug/watch_report.h"
#include "listing/loaded_listing.h"
#include "memory/memory_window.h"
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

constexpr size_t writer_line_shown = 40;  // of the writing line, so that the box fits

// What wrote the byte, in the box's words.
std::string writer_text(const ByteWrite& write) {
    char text[120];
    switch (write.by) {
    case ByteWrite::By::chip: {
        uint16_t line = instruction_line_at(write.instruction);
        if (line == 0) {
            std::snprintf(text, sizeof text, "by the instruction at %08lx", static_cast<unsigned long>(write.instruction));
            return text;
        }
        std::snprintf(text, sizeof text, "by line %u: ", unsigned(line));
        return text + std::string(line_text(line)).substr(0, writer_line_shown);
    }
    case ByteWrite::By::access: return "by a poke (a write through the card access)";
    case ByteWrite::By::program: return "by the program (a load, a breakpoint, a patch)";
    }
    return {};
}

std::string answer_text(uint32_t physical, const ByteWriteAnswer& answer) {
    char text[200];
    auto address = static_cast<unsigned long>(physical);
    switch (answer.result) {
    case ByteWriteAnswer::Result::found:
        std::snprintf(text, sizeof text, "Byte %08lx: %02x became %02x\n%s\nat instruction %llu", address,
                      answer.write.old_value, answer.write.new_value, writer_text(answer.write).c_str(),
                      static_cast<unsigned long long>(answer.write.instructions));
        break;
    case ByteWriteAnswer::Result::before_history:
        std::snprintf(text, sizeof text,
                      "Byte %08lx: no write since the history began\n(the last listing load, chip reset or\nregister load)",
                      address);
        break;
    case ByteWriteAnswer::Result::further_back:
        std::snprintf(text, sizeof text, "Byte %08lx: the write lies further back\nthan the history keeps", address);
        break;
    case ByteWriteAnswer::Result::not_memory:
        std::snprintf(text, sizeof text, "%08lx is no plain memory:\nits writes are not followed", address);
        break;
    }
    return text;
}

// The memory window's O: the machine back to just after the byte's last write, `>>` on
// DSP's line and the cursor on the writing line, and a box saying what was written.
void who_wrote_byte(uint32_t physical) {
    ByteWriteAnswer answer = history().back_to_last_write(physical);
    if (answer.result != ByteWriteAnswer::Result::found) {
        message_box(answer_text(physical, answer).c_str(), error_colour());
        return;
    }
    clear_one_time_stop();
    code_window.top_line = show_where_it_stands(code_window.top_line);
    if (answer.write.by == ByteWrite::By::chip) {
        if (uint16_t line = instruction_line_at(answer.write.instruction)) code_window.cursor_line = line;
        code_window.top_line = top_line_showing(code_window.cursor_line, code_window.top_line);
    }
    message_box(answer_text(physical, answer).c_str(), report_colour());
}
[[maybe_unused]] const bool who_wrote_installed = install_who_wrote(who_wrote_byte);

} // namespace

uint16_t step_back_one_instruction(uint16_t top) { return after_going_back(history().step_back(), top); }

// The breakpoints are what T looks for: they stay as they are set now, where the
// machine lands (going back would give it the slots of then).
uint16_t back_to_last_stop(uint16_t top) {
    std::vector<uint16_t> lines = planted_breakpoint_lines();
    BackResult result = history().back_to_last_stop(planted_breakpoint_addresses());
    if (result == BackResult::done) plant_just(lines);
    return after_going_back(result, top);
}

// Where the user was shown a breakpoint's or a watch's stop (the one-time stop of H is
// a breakpoint stop too), not a loop iteration's silent end.
void note_stop(const StopReport& stop) {
    if ((stop.causes.breakpoint && code_window.loop_counter == 0) || stop.causes.watch) history().mark_stop();
}

uint16_t back_to_last_start(uint16_t top) { return after_going_back(history().back_to_last_start(), top); }

void note_start_key() { history().mark_start(); }

} // namespace zintu
