#pragma once
// A chip stop as one value: how the wait for it ended, what each pass of the analysis
// found pending, why the chip stopped, its status registers, and where it stands. The
// run core fills it in; the code window shows it in message boxes and the batch runner
// prints it, so neither reads a stop on its own.
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/write_watch.h"

namespace zintu {

// How the wait for a stop ended.
enum class WaitEnd {
    stopped,            // an interrupt is pending
    aborted,            // given up on a chip that showed no stop: it was aborted
    instruction_limit,  // the wait's instruction limit was reached: the chip was aborted
    time_limit,         // the wait's time limit was reached: the chip was aborted
    woken,              // the wait's wake-up time came first: the chip is left as it is
};

// One pass of the analysis: the interrupts ISTAT showed pending at its start and the
// status registers read with them.
struct StopPass {
    bool dma_interrupt = false;
    bool scsi_interrupt = false;
    bool plain_step = false;  // a DMA stop whose only cause is the single step
    bool breakpoint = false;  // a DMA stop on the interrupt instruction of a breakpoint or END OF SCRIPTS
    bool one_time = false;    // that instruction is the one-time stop's (debug/breakpoints.h)
    uint8_t dstat = 0;
    uint8_t sstat0 = 0;
};

// Why the chip stopped, over all passes.
struct StopCauses {
    bool dma_interrupt = false;
    bool scsi_interrupt = false;
    // The interrupt instruction of a planted breakpoint or of END OF SCRIPTS, decided
    // once after the passes from the last DSTAT and DSPS: DSP stands 8 bytes past it.
    bool breakpoint = false;
    // The breakpoint stop is the one-time stop's: the chip reached where it was sent.
    bool one_time = false;
    // A script's write into watched memory (memory/memory_watches.h) that halted the
    // chip after its instruction, with or without an interrupt beside it.
    std::optional<WatchHit> watch;
};

struct StopReport {
    WaitEnd wait_end = WaitEnd::stopped;
    std::vector<StopPass> passes;  // in the order they were made; at most four
    StopCauses causes;
    uint8_t dstat = 0;   // the DMA passes' DSTAT together; the last one read without any
    uint8_t sstat0 = 0;  // the SCSI passes' SSTAT0 together; 0 without any
    uint32_t dsps = 0;
    // Where the chip stands once the stop is settled (settle_on_stop): DSP, moved back
    // onto the interrupt instruction of a breakpoint stop; its listing line (0 for
    // none); the line of the planted breakpoint it stood on (0 for none), removed by
    // then when it is DSP's line (a label's breakpoint, not its instruction's).
    uint32_t dsp = 0;
    uint16_t line = 0;
    uint16_t breakpoint_line = 0;
};

} // namespace zintu
