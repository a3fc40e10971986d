#pragma once
// The debugger's words for a chip stop, in one place for the stop analysis on the
// screen and for the batch runner's report.
namespace zintu::stop_text {

constexpr const char* dma_interrupt = "DMA Interrupt received";
constexpr const char* breakpoint = "  *** Software Breakpoint encountered ***";
constexpr const char* cursor_reached = "  *** Cursor line reached ***";  // a run to the cursor line
constexpr const char* scsi_interrupt = "SCSI Interrupt received";
constexpr const char* dstat_value = "DSTAT=0x%02X";    // with DSTAT's low byte
constexpr const char* sstat0_value = "SSTAT0=0x%02X";  // with SSTAT0's low byte
constexpr const char* dsp_unknown =
    "ERROR:\nThe DSP is not pointing at any location known\nto contain executable code.";
// One line of a register's bit list: the bit's value, its number, its words.
constexpr const char* bit_line = " %1x  = (%d) %s";

} // namespace zintu::stop_text
