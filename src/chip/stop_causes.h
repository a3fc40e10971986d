#pragma once
// What a chip stop is read from: the interrupt bits of ISTAT, the cause bits of DSTAT,
// and the pace of the wait for them, as the run core (debug/run_core.h) reads a stop
// for the code window and the batch runner alike.
#include <cstdint>

namespace zintu::stop_cause {

constexpr uint8_t istat_dma_interrupt = 0x01;
constexpr uint8_t istat_scsi_interrupt = 0x02;
constexpr uint8_t istat_abort = 0x80;
constexpr uint8_t dstat_cause_mask = 0x7F;  // bit 7, DMA FIFO empty, says nothing of the cause
constexpr uint8_t dstat_single_step = 0x08;
constexpr uint8_t dstat_interrupt_instruction = 0x04;
constexpr uint32_t breakpoint_vector = 0xFFFFFFFF;  // what the stop instruction leaves in DSPS
constexpr uint32_t stop_instruction_size = 8;
constexpr uint32_t passes_between_polls = 10000;  // empty loop passes between two ISTAT reads
constexpr int max_analysis_passes = 4;            // an interrupt re-raised is reported no more often

// An ISTAT value with a DMA or a SCSI interrupt pending: the chip has stopped.
constexpr bool interrupt_pending(uint8_t istat) { return (istat & (istat_dma_interrupt | istat_scsi_interrupt)) != 0; }

} // namespace zintu::stop_cause
