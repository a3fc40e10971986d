#pragma once
// Going back from the code window: U takes the whole machine back one instruction,
// Backspace to where the last start key began, T to the last stop (platform/history.h).
// Every window then shows the machine as it stood there: the registers read again,
// `>>` and the cursor on DSP's line. A history that keeps nothing that far back says "No earlier state kept".
#include <cstdint>

#include "debug/stop_report.h"

namespace zintu {

// Both give the new top line, as wait_for_stop does.
uint16_t step_back_one_instruction(uint16_t top);
uint16_t back_to_last_start(uint16_t top);

// T: back to the last stop, a reverse continue: to where a breakpoint planted now or a
// watch set now last stopped the chip, or would have (a loop run's iterations too),
// since the latest start; with none, to that start (as Backspace).
uint16_t back_to_last_stop(uint16_t top);

// A start key (S, W, F, R, K, P, L, H, O) is about to start the chip: where Backspace
// returns to.
void note_start_key();
// A stop the window has shown (settled): standing at a breakpoint's stop, T looks for
// the hit before it.
void note_stop(const StopReport& stop);

// The memory window's O (memory/memory_window.h) is installed here: the machine goes
// back to just after the last write into the marked byte (pressed again, the write
// before that), the cursor goes to the writing line and a box says what was written
// and by what.

} // namespace zintu
