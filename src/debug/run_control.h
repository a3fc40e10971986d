#pragma once
// The slow run's pace between its steps, as the code window keeps it.
#include <cstdint>

#include "debug/stop_report.h"

namespace zintu {

// The slow run's pause after a step, by the SPEED setting (compared unsigned): an empty
// loop of 65535 - SPEED passes for 1 to 9, none for 0, and SPEED - 10 one-second sleeps
// (at most five) from 10 up.
void pace_slow_run(int16_t poll_speed);
// After the pause: another step follows when no key is waiting and the step ended as a
// plain single step with the DMA FIFO empty, and not on watched memory.
bool slow_run_goes_on(const StopReport& stop);

} // namespace zintu
