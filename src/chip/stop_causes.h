#pragma once
// What a chip stop is read from: the interrupt bits of ISTAT, the status bits of DSTAT
// and SSTAT0 (one table, with the names host rules and programs call them by), and the
// pace of the wait for them, as the run core (debug/run_core.h) reads a stop for the
// code window and the batch runner alike.
#include <cstdint>

namespace zintu::stop_cause {

constexpr uint8_t istat_dma_interrupt = 0x01;
constexpr uint8_t istat_scsi_interrupt = 0x02;
constexpr uint8_t istat_abort = 0x80;

// DSTAT: bit 7, DMA FIFO empty, says nothing of the cause.
constexpr uint8_t dstat_fifo_empty = 0x80;
constexpr uint8_t dstat_aborted = 0x10;
constexpr uint8_t dstat_single_step = 0x08;
constexpr uint8_t dstat_interrupt_instruction = 0x04;
constexpr uint8_t dstat_watchdog = 0x02;
constexpr uint8_t dstat_illegal_instruction = 0x01;
constexpr uint8_t dstat_cause_mask = uint8_t(~dstat_fifo_empty);

// SSTAT0.
constexpr uint8_t sstat0_phase_mismatch = 0x80;
constexpr uint8_t sstat0_function_complete = 0x40;
constexpr uint8_t sstat0_selection_timeout = 0x20;
constexpr uint8_t sstat0_reselected = 0x10;
constexpr uint8_t sstat0_gross_error = 0x08;
constexpr uint8_t sstat0_unexpected_disconnect = 0x04;
constexpr uint8_t sstat0_scsi_reset = 0x02;
constexpr uint8_t sstat0_parity_error = 0x01;

// A stop cause by its name: SSTAT0's bit when `scsi`, else DSTAT's. The interrupt
// instruction is no cause of this list: it is told by its vector. Host rules name a cause
// as `name`; a host program finds it in `stop.causes` as `program_name`, a Lua identifier.
struct StatusBit {
    const char* name;
    const char* program_name;
    bool scsi;
    uint8_t bit;
};
constexpr StatusBit status_bits[] = {
    {"phase-mismatch", "phase_mismatch", true, sstat0_phase_mismatch},
    {"selection-timeout", "selection_timeout", true, sstat0_selection_timeout},
    {"reselected", "reselected", true, sstat0_reselected},
    {"gross-error", "gross_error", true, sstat0_gross_error},
    {"unexpected-disconnect", "unexpected_disconnect", true, sstat0_unexpected_disconnect},
    {"scsi-reset", "scsi_reset", true, sstat0_scsi_reset},
    {"parity-error", "parity", true, sstat0_parity_error},
    {"aborted", "aborted", false, dstat_aborted},
    {"single-step", "single_step", false, dstat_single_step},
    {"watchdog", "watchdog", false, dstat_watchdog},
    {"illegal-instruction", "illegal", false, dstat_illegal_instruction},
};

constexpr uint32_t breakpoint_vector = 0xFFFFFFFF;  // what the stop instruction leaves in DSPS
constexpr uint32_t passes_between_polls = 10000;  // empty loop passes between two ISTAT reads
constexpr int max_analysis_passes = 4;            // an interrupt re-raised is reported no more often

// An ISTAT value with a DMA or a SCSI interrupt pending: the chip has stopped.
constexpr bool interrupt_pending(uint8_t istat) { return (istat & (istat_dma_interrupt | istat_scsi_interrupt)) != 0; }

} // namespace zintu::stop_cause
