#pragma once
// The run core: starting the chip in each of its ways, waiting for its stop under
// limits, and reading the stop into one value (debug/stop_report.h). It knows no
// screen: what a front end does while the chip runs or stops (the code window's keys
// and message boxes, the batch runner's limits and printout) comes in as callbacks.
// Breakpoints are planted and removed by debug/breakpoints.h, beside it.
//
// A run is: start_chip, wait_for_chip_stop, read_stop, settle_on_stop (unless the
// front end keeps DSP where the chip left it, as a loop run's iteration end does).
// Whatever acts on a stop takes the StopReport: a front end that resumes after a stop
// starts again from it; a stop cause of the debugger's own (a watchpoint) or a
// one-time stop taking no breakpoint slot (run to the cursor, step over) is decided in
// read_stop and settled in settle_on_stop, once for both front ends.
#include <cstdint>
#include <functional>
#include <limits>

#include "debug/stop_report.h"
#include "platform/hardware.h"

namespace zintu {

// The ways the chip is started, by their register writes.
enum class RunMode {
    single_step,     // single-step mode with the start bit cleared, then both set: one instruction
    next_slow_step,  // both bits set again without clearing first: the slow run's next step
    full_run,        // DCNTL written whole: single step off, then the start bit alone
    keyed_run,       // a full run; the poll begins after the hold (the user's key)
    sigp_run,        // a full run; after the hold SIGP is raised in ISTAT
    loop_iteration,  // a full run, one iteration of the loop run
};

// Starts the chip. `hold` runs between the start and the poll of a keyed or SIGP run,
// while the chip runs (the code window's prompt and its key).
void start_chip(RunMode mode, const std::function<void()>& hold = {});
// Told just before each start's register writes (the debugger's host program runs its
// on_start before the first one); null for none.
void set_start_observer(std::function<void()> observer);

// Manual start mode, then DSP := the physical address; reads DMODE and DSP back.
void load_dsp(uint32_t physical);
// The loop run's restart between iterations: manual start mode, DSP := the address,
// DMODE read back.
void reload_dsp_for_next_iteration(uint32_t physical);
// The physical address DSP is loaded with for a line, or 0 when it cannot be (no code,
// or above the script's start).
uint32_t dsp_address_of_line(uint16_t line);

constexpr uint64_t no_limit = std::numeric_limits<uint64_t>::max();

// How long a wait may go on and what it does between two ISTAT polls.
struct WaitRules {
    // The chip's count of instructions executed so far (needed for an instruction limit).
    std::function<uint64_t()> instructions;
    uint64_t max_instructions = no_limit;
    uint64_t max_units = no_limit;  // simulated time spent waiting, in loop passes
    // Simulated time after which the wait ends without touching the chip (a host's
    // timer is due); and where the time the wait spent is added, when given.
    uint64_t wake_units = no_limit;
    uint64_t* units_waited = nullptr;
    // Spends the passes between two polls: simulated time alone, or the code window's
    // counted loop, which a terminal also waits out in real time.
    void (*spend_passes)(uint32_t passes) = spend_loop_passes;
    // Asked before each pause: true ends the wait (the user gives up on the chip).
    std::function<bool()> give_up;
    // Told when the chip still shows no stop after giving up, just before it is aborted.
    std::function<void()> before_abort;
};

// Polls ISTAT until an interrupt is pending, a limit is reached, the wake-up time comes
// or give_up says so. A limit, or giving up on a chip that still shows nothing, aborts
// it (ISTAT 0x80, then 0x00); a limit is never passed: each pause is cut to what is
// left of it.
WaitEnd wait_for_chip_stop(const WaitRules& rules);

// Told of each analysis pass as it is made; false ends the passes at once.
using PassObserver = std::function<bool(const StopPass&)>;

// The analysis: up to four passes, each reading ISTAT, then every register, for as long
// as an interrupt stays pending; then the stop's causes, DSTAT, SSTAT0, DSPS and the
// instruction that raised it. DSP is not moved.
StopReport read_stop(WaitEnd wait_end, const PassObserver& on_pass = {});

// Whose stop instruction's stops are: the debugger takes every one for a breakpoint's
// (a script's own INT 0xFFFFFFFF looks the same); a batch run plants none, so there only
// END OF SCRIPTS' is the stop instruction's, and a script's own INT with that vector
// is an interrupt instruction like any other, DSP left past it.
enum class StopInstructions { breakpoints, end_of_scripts_only };

// Puts DSP back onto the stop instruction of such a stop, reads DSP and its line, and
// removes the planted breakpoint the chip stopped on (never one on END OF SCRIPTS, and
// never a script's own interrupt instruction nobody planted).
void settle_on_stop(StopReport& stop, StopInstructions whose = StopInstructions::breakpoints);

} // namespace zintu
