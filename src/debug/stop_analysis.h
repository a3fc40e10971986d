#pragma once
// The code window's side of a chip stop: the run core's wait and analysis, shown in
// message boxes.
#include <cstdint>

namespace zintu {

// Polls ISTAT until the chip interrupts (a key lets the user give up and abort it),
// reports the stop in message boxes, backs DSP up onto a breakpoint it stopped on and
// removes that breakpoint, and moves exec_line and cursor_line to DSP's line. Returns
// the top line the code window should show: top, or the cursor line when that is out
// of view.
uint16_t wait_for_stop(uint16_t top);

} // namespace zintu
