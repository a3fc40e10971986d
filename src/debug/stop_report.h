#pragma once
// A chip stop as one value: how the wait for it ended, what each pass of the analysis
// found pending, why the chip stopped (an interrupt instruction, END OF SCRIPTS, a
// breakpoint), its status registers, the instruction that raised it, and where it
// stands. The run core fills it in; the code window shows it in message boxes, the
// batch runner prints it and its host acts on it, so none of them reads a stop on its
// own.
#include <cstdint>
#include <optional>
#include <vector>

#include "chip/stop_causes.h"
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
    // An interrupt instruction raised the stop (DSTAT's bit, with other causes or
    // alone): DSPS is its vector. END OF SCRIPTS' and a breakpoint's are ones too.
    bool interrupt_instruction = false;
    // The stop instruction's stop, decided once after the passes from the last DSTAT and
    // DSPS: an interrupt instruction with the breakpoint's vector (a planted
    // breakpoint's, END OF SCRIPTS', or a script's own with that vector), DSP 8 bytes
    // past it.
    bool breakpoint = false;
    // The breakpoint stop is the one-time stop's: the chip reached where it was sent.
    bool one_time = false;
    // The breakpoint stop is END OF SCRIPTS': the chip ran off the script's end.
    bool end_of_scripts = false;
    // A script's write into watched memory (memory/memory_watches.h) that halted the
    // chip after its instruction, with or without an interrupt beside it.
    std::optional<WatchHit> watch;
};

// The instruction that raised a stop of the chip's own: the one that ends where DSP
// stood when the chip stopped (of a label and its instruction at one address, the
// instruction). None (line 0) after an abort, which stops the chip anywhere.
struct StopRaiser {
    uint16_t line = 0;
    uint32_t address = 0;  // physical
    uint32_t size = 0;     // its bytes: 8, or 12 for a memory-to-memory move
};

struct StopReport {
    WaitEnd wait_end = WaitEnd::stopped;
    std::vector<StopPass> passes;  // in the order they were made; at most four
    StopCauses causes;
    uint8_t dstat = 0;   // the DMA passes' DSTAT together; the last one read without any
    uint8_t sstat0 = 0;  // the SCSI passes' SSTAT0 together; 0 without any
    uint32_t dsps = 0;
    StopRaiser raised_by;
    // Where the chip stands once the stop is settled (settle_on_stop): DSP, moved back
    // onto the interrupt instruction of a breakpoint stop; its listing line (0 for
    // none); the line of the planted breakpoint it stood on (0 for none), removed by
    // then when it is DSP's line (a label's breakpoint, not its instruction's).
    uint32_t dsp = 0;
    uint16_t line = 0;
    uint16_t breakpoint_line = 0;

    // The interrupt instruction's vector, when one raised the stop.
    std::optional<uint32_t> vector() const {
        return causes.interrupt_instruction ? std::optional<uint32_t>(dsps) : std::nullopt;
    }
    // A stop of the script's own interrupt instruction and of nothing else: no SCSI
    // interrupt, no other DMA cause, not END OF SCRIPTS.
    bool interrupt_alone() const {
        return causes.interrupt_instruction && !causes.end_of_scripts && !causes.scsi_interrupt &&
               (dstat & stop_cause::dstat_cause_mask) == stop_cause::dstat_interrupt_instruction;
    }
};

} // namespace zintu
