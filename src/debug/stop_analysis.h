#pragma once
// The code window's side of a chip stop: the run core's wait and analysis, shown in
// message boxes.
#include <cstdint>
#include <functional>
#include <string>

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

// What answers a driver's stop once its boxes are closed (a host program,
// host/debugger_host.h): it may act on the machine and load DSP, and the line it gives
// is shown on the bottom row. Not asked at a plain step, a breakpoint, END OF SCRIPTS
// or a watch alone. Null for none.
using StopAnswerer = std::function<std::string(const StopReport&)>;
void set_stop_answerer(StopAnswerer answerer);

} // namespace zintu
