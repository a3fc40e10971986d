#pragma once
// The code window's H and O: a run to the cursor line and a step over a CALL. Each is a
// full run that stops at one code address through a one-time stop (debug/breakpoints.h):
// no slot is taken and nothing stays planted, whatever stop comes first.
#include <cstdint>

namespace zintu {

// Runs until the chip reaches the line's code, reported like a breakpoint stop. From
// the line DSP already stands on, one step leaves it first. Nothing on a line D would
// not load (no code, or above the script's start). Returns the new top line.
uint16_t run_to_line(uint16_t line, uint16_t top);

// At a CALL, runs until DSP reaches the instruction after it, which is not reported;
// at any other instruction, one single step. Nothing when DSP stands on no line's code.
uint16_t step_over(uint16_t top);

} // namespace zintu
