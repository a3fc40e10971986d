#pragma once
// The code window's side of a chip stop: the run core's wait and analysis, shown in
// message boxes.
#include <cstdint>

#include "debug/stop_report.h"

namespace zintu {

// How the stop of a one-time stop (debug/breakpoints.h) is shown: as the cursor line
// reached, in a box like a breakpoint's (H), or not at all, like a plain step (O).
enum class OneTimeStopShown { as_cursor_reached, not_at_all };

// Polls ISTAT until the chip interrupts (a key lets the user give up and abort it),
// reports the stop in message boxes, backs DSP up onto a breakpoint it stopped on and
// removes that breakpoint, and moves exec_line and cursor_line to DSP's line. Returns
// the top line the code window should show: top, or the cursor line when that is out
// of view.
// The stop's value goes to `report` when one is given.
uint16_t wait_for_stop(uint16_t top, OneTimeStopShown shown = OneTimeStopShown::as_cursor_reached,
                       StopReport* report = nullptr);

} // namespace zintu
