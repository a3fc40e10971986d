#pragma once
// Starting the chip from the code window: the register writes of each kind of start,
// the slow run's pace, loading DSP and the loop run.
#include <cstdint>

#include "platform/far_memory.h"

namespace zintu {

// Single-step mode with the start bit cleared, then both set: one instruction.
void start_single_step();
// Both bits set again, without clearing first: the slow run's next step.
void continue_single_step();
// DCNTL written whole: single step off, then the start bit alone; full speed.
void start_full_run();
// Raises SIGP in ISTAT, for a script waiting on it.
void set_sigp();

// The slow run's pause after a step, by the SPEED setting (compared unsigned): an empty
// loop of 65535 - SPEED passes for 1 to 9, none for 0, and SPEED - 10 one-second sleeps
// (at most five) from 10 up.
void pace_slow_run(int16_t poll_speed);
// After the pause: another step follows when no key is waiting and the step ended as a
// plain single step with the DMA FIFO empty.
bool slow_run_goes_on();

// Manual start mode, then DSP := the physical address; reads DMODE and DSP back.
void load_dsp(uint32_t physical);

// The loop run's restart between iterations: manual start mode, DSP := the address,
// DMODE read back.
void reload_dsp_for_next_iteration(uint32_t physical);

// The physical address DSP is loaded with for a line, or 0 when D cannot load it (no
// code, or above the script's start).
uint32_t dsp_address_of_line(uint16_t line);

} // namespace zintu
