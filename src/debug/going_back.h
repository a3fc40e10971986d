#pragma once
// Going back from the code window: U takes the whole machine back one instruction,
// Backspace to where the last start key began (platform/history.h). Every window then
// shows the machine as it stood there: the registers read again, `>>` and the cursor on
// DSP's line. A history that keeps nothing that far back says "No earlier state kept".
#include <cstdint>

namespace zintu {

// Both give the new top line, as wait_for_stop does.
uint16_t step_back_one_instruction(uint16_t top);
uint16_t back_to_last_start(uint16_t top);

// A start key (S, W, R, K, P, L) is about to start the chip: where Backspace returns to.
void note_start_key();

} // namespace zintu
