/*
 * Holds the fixed facts about each register in three tables that share one index, the register's
 * position in the first. That index also matches the constants in namespace reg, so moving an
 * entry means moving it in the other tables and there too. The single-byte registers must stay in
 * front, because the table of bit words has rows for them only. Register access takes offset and
 * width from here: DSP, index 35, covers bytes 0x2C to 0x2F. DBC is 3 bytes wide, 0x24 to 0x26,
 * which keeps a write to it off DCMD at 0x27.
 */
#include "chip/register_table.h"

#include "platform/program_owner.h"

namespace zintu {

namespace {

// Title, offset in the register block, width in bytes; last_low_byte starts at 0.
constexpr std::array<RegisterDef, register_count> initial_register_table{{
    {"Chip Test 0 (Read Only)", 0x14, 1, 0},  // 0 CTEST0
    {"Chip Test 1 (Read Only)", 0x15, 1, 0},  // 1 CTEST1
    {"Chip Test 2 (Read Only)", 0x16, 1, 0},  // 2 CTEST2
    {"Chip Test 3 (Read Only)", 0x17, 1, 0},  // 3 CTEST3
    {"Chip Test 4 (Rd/Wr)", 0x18, 1, 0},  // 4 CTEST4
    {"Chip Test 5 (Rd/Wr)", 0x19, 1, 0},  // 5 CTEST5
    {"Chip Test 6 (Rd/Wr)", 0x1A, 1, 0},  // 6 CTEST6
    {"Chip Test 7 (Rd/Wr)", 0x1B, 1, 0},  // 7 CTEST7
    {"Chip Test 8 (Rd/Wr)", 0x22, 1, 0},  // 8 CTEST8
    {"Chip Test 9 (Rd/Wr)", 0x23, 1, 0},  // 9 CTEST9
    {"DMA Command (Rd/Wr)", 0x27, 1, 0},  // 10 DCMD
    {"DMA Control Register (Rd/Wr)", 0x3B, 1, 0},  // 11 DCNTL
    {"DMA FIFO (Rd/Wr)", 0x20, 1, 0},  // 12 DFIFO
    {"DMA Interrupt Enable (Rd/Wr)", 0x39, 1, 0},  // 13 DIEN
    {"DMA Mode (Rd/Wr)", 0x34, 1, 0},  // 14 DMODE
    {"DMA Status (Read Only)", 0x0C, 1, 0},  // 15 DSTAT
    {"DMA 'Watch Dog' Timer (Rd/Wr)", 0x3A, 1, 0},  // 16 DWT
    {"Interrupt Status (Rd/Wr)", 0x21, 1, 0},  // 17 ISTAT
    {"SCSI Bus Control Lines (Read Only)", 0x0B, 1, 0},  // 18 SBCL
    {"SCSI Bus Data Lines (Read Only)", 0x0A, 1, 0},  // 19 SBDL
    {"SCSI Chip ID (Rd/Wr)", 0x04, 1, 0},  // 20 SCID
    {"SCSI control 0 (Rd/Wr)", 0x00, 1, 0},  // 21 SCNTL0
    {"SCSI control 1 (Rd/Wr)", 0x01, 1, 0},  // 22 SCNTL1
    {"SCSI Destination ID (Rd/Wr)", 0x02, 1, 0},  // 23 SDID
    {"SCSI Interrupt Enable (Rd/Wr)", 0x03, 1, 0},  // 24 SIEN
    {"SCSI First Byte Received (Read Only)", 0x08, 1, 0},  // 25 SFBR
    {"SCSI Input Data Latch (Read Only)", 0x09, 1, 0},  // 26 SIDL
    {"SCSI Output Control Latch (Rd/Wr)", 0x07, 1, 0},  // 27 SOCL
    {"SCSI Output Data Latch (Rd/Wr)", 0x06, 1, 0},  // 28 SODL
    {"SCSI Status Zero (Read Only)", 0x0D, 1, 0},  // 29 SSTAT0
    {"SCSI Status One (Read Only)", 0x0E, 1, 0},  // 30 SSTAT1
    {"SCSI Status Two (Read Only)", 0x0F, 1, 0},  // 31 SSTAT2
    {"SCSI Transfer (Rd/Wr)", 0x05, 1, 0},  // 32 SXFER
    {"DMA Byte Counter (Rd/Wr)", 0x24, 3, 0},  // 33 DBC
    {"DMA Next Data Address (Rd/Wr)", 0x28, 4, 0},  // 34 DNAD
    {"DMA Scripts Pointer (Rd/Wr)", 0x2C, 4, 0},  // 35 DSP
    {"DMA Scripts Pointer Save (Rd/Wr)", 0x30, 4, 0},  // 36 DSPS
    {"Scratch Register A (Rd/Wr)", 0x10, 4, 0},  // 37 SRTCHA
    {"Scratch Register B (Rd/Wr)", 0x3C, 4, 0},  // 38 SRTCHB
    {"Temporary Stack (Rd/Wr)", 0x1C, 4, 0},  // 39 TEMP
}};

} // namespace

// The working copy, which starts from the constant table above. It cannot be const, because
// read_register stores the low byte of each value it reads in last_low_byte. The order of entries
// matters beyond lookup: a save writes its lines in this order, and loading that file writes the
// registers in the same order, one line at a time. A key in such a file means the first mnemonic
// that contains it, so "DSP" finds index 35 only because DSP stands before DSPS, and "SCNTL" means
// SCNTL0.
ZINTU_PROGRAM_OWNER(RegisterTable, register_table, initial_register_table);

// The register window's item texts, which are also the keys of register dump files.
const char* const register_mnemonics[register_count] = {
    "CTEST0", "CTEST1", "CTEST2", "CTEST3", "CTEST4", "CTEST5", "CTEST6", "CTEST7",
    "CTEST8", "CTEST9", "DCMD  ", "DCNTL ", "DFIFO ", "DIEN  ", "DMODE ", "DSTAT ",
    "DWT   ", "ISTAT ", "SBCL  ", "SBDL  ", "SCID  ", "SCNTL0", "SCNTL1", "SDID  ",
    "SIEN  ", "SFBR  ", "SIDL  ", "SOCL  ", "SODL  ", "SSTAT0", "SSTAT1", "SSTAT2",
    "SXFER ", "DBC   ", "DNAD  ", "DSP   ", "DSPS  ", "SRTCHA", "SRTCHB", "TEMP  ",
};

// Rows go by register index and columns run from the high bit down, so column c describes the bit
// with mask 0x80 >> c. In the SCNTL0 row, index 21, column 4 is bit 3, mask 0x08, the parity
// checking bit that read_all_registers turns off around its read of SBDL. The compiler rejects a
// row with too many texts but fills a short one with null pointers, so count to eight after an
// edit. Texts do not identify a bit: SBCL and SOCL have the same words throughout, as do SIEN and
// SSTAT0.
const char* const bit_descriptions[single_byte_register_count][8] = {
    // CTEST0
    {"(Reserved)", "(Reserved)", "(Reserved)", "(Reserved)",
     "(Reserved)", "(Reserved)", "Real Target Mode", "Data transfer direction"},
    // CTEST1
    {"DMA FIFO Lane 3 Empty", "DMA FIFO Lane 2 Empty", "DMA FIFO Lane 1 Empty", "DMA FIFO Lane 0 Empty",
     "DMA FIFO Lane 3 Full", "DMA FIFO Lane 2 Full", "DMA FIFO Lane 1 Full", "DMA FIFO Lane 0 Full"},
    // CTEST2
    {"(Reserved)", "(Reserved)", "SCSI Offset Compare", "SCSI FIFO Parity",
     "DMA FIFO Parity", "(EOP) SCSI true end of process", "(DREQ/) Data Request Status", "(DACK) Data acknowledge status"},
    // CTEST3
    {"SCSI FIFO bit 7", "SCSI FIFO bit 6", "SCSI FIFO bit 5", "SCSI FIFO bit 4",
     "SCSI FIFO bit 3", "SCSI FIFO bit 2", "SCSI FIFO bit 1", "SCSI FIFO bit 0"},
    // CTEST4
    {"(Reserved)", "High impedance mode", "SCSI High impedance mode", "SCSI Loopback Enable",
     "SCSI FIFO write enable", "FIFO Byte CNTL bit 2", "FIFO Byte CNTL bit 1", "FIFO Byte CNTL bit 0"},
    // CTEST5 (bit 7 ends in a blank)
    {"(DNAD) Clock address Incrementor ", "(DBC) Clock Byte counter", "Reset SCSI Offset", "Master Control for set or reset pulses",
     "DMA direction", "(EOP) End of process", "(DREQ/) Data Request", "(DACK) Data Acknowledge"},
    // CTEST6
    {"DMA FIFO bit 7", "DMA FIFO bit 6", "DMA FIFO bit 5", "DMA FIFO bit 4",
     "DMA FIFO bit 3", "DMA FIFO bit 2", "DMA FIFO bit 1", "DMA FIFO bit 0"},
    // CTEST7
    {"(Reserved)", "(Reserved)", "Fetch Mode", "Selection timeout disable",
     "DMA FIFO Parity", "Even Parity (Host Bus)", "DC/low for Instruction Fetch", "Differential mode"},
    // CTEST8
    {"Enable Alternate SCSI Clock", "Enable Fetch and Master Outputs", "Gen Receive Parity for Pass thru", "Enable Active Negation (TolerANT)",
     "Halt SCSI Clock", "Shorten REQ/ACK Filtering", "Disable Auto Switching", "Last Disconnect Enable"},
    // CTEST9
    {"Chip Version bit 7", "Chip Version bit 6", "Chip Version bit 5", "Chip Version bit 4",
     "Chip Version Bit 3", "Chip Version Bit 2", "Chip Version Bit 1", "Chip Version Bit 0"},
    // DCMD
    {"Instruction Op Code bit 1", "Instruction Op Code bit 0", "Func bit 5", "Func bit 4",
     "Func bit 3", "Func bit 2", "Func bit 1", "Func bit 0"},
    // DCNTL
    {"Clock Freq bit 1", "Clock Freq bit 0", "SCRIPTs Loaded in 16-bit mode", "Single Step Mode",
     "Enable SCSI low-level mode", "Start DMA operation", "(Reserved)", "Software Reset"},
    // DFIFO
    {"Flush DMA FIFO to Memory", "Clear DMA & SCSI FIFOs", "FIFO Byte Offset Count 5", "FIFO Byte Offset Count 4",
     "FIFO Byte Offset Count bit 3", "FIFO Byte Offset Count bit 2", "FIFO Byte Offset Count bit 1", "FIFO Byte Offset Count bit 0"},
    // DIEN
    {"(Reserved)", "(Reserved)", "(Reserved)", "Enable Aborted Interrupt",
     "Enable SCRIPT step Interrupt", "Enable SCRIPT Instruction received Interrupt", "Enable Watchdog timeout Interrupt", "Enable Illegal Instruction Interrupt"},
    // DMODE
    {"Burst Length bit 1", "Burst Length bit 0", "Bus Width 16 Bits", "286 Mode",
     "I/O or Memory mapped", "Fixed address mode (NOT SUPPORTED!!!)", "(Reserved)", "Manual Start mode"},
    // DSTAT
    {"DMA FIFO Empty", "(Reserved)", "(Reserved)", "Aborted",
     "SCRIPT step interrupt", "SCRIPT interrupt instruction received", "Watchdog timeout detected", "Illegal instruction detected"},
    // DWT
    {"DMA Watch dog timer bit 7", "DMA Watch dog timer bit 6", "DMA Watch dog timer bit 5", "DMA Watch dog timer bit 4",
     "DMA Watch dog timer bit 3", "DMA Watch dog timer bit 2", "DMA Watch dog timer bit 1", "DMA Watch dog timer bit 0"},
    // ISTAT
    {"Abort Operation", "(Reserved)", "(Reserved)", "(Reserved)",
     "Connected", "Pointer Register Empty", "SCSI Interrupt pending", "DMA Interrupt pending"},
    // SBCL
    {"REQ/", "ACK/", "BSY/", "SEL/",
     "ATN/", "MSG/", "C/D/", "I/O/"},
    // SBDL
    {"SCSI bus Data bit 7", "SCSI bus Data bit 6", "SCSI bus Data bit 5", "SCSI bus Data bit 4",
     "SCSI bus Data bit 3", "SCSI bus Data bit 2", "SCSI bus Data bit 1", "SCSI bus Data bit 0"},
    // SCID
    {"SCSI ID bit 7", "SCSI ID bit 6", "SCSI ID bit 5", "SCSI ID bit 4",
     "SCSI ID bit 3", "SCSI ID bit 2", "SCSI ID bit 1", "SCSI ID bit 0"},
    // SCNTL0
    {"Arbitration mode bit 1", "Arbitration mode bit 0", "Start Sequence", "Select with ATN/ on a start Sequence",
     "Enable Parity Checking", "Enable Parity Generation", "Assert ATN/ on Parity Error", "Target Mode"},
    // SCNTL1
    {"Extra clock cycle of data setup", "Assert SCSI data bus", "Enable Selection & Reselection", "Connected",
     "Assert SCSI RST/", "Assert even SCSI Parity (force bad Parity)", "Start SCSI Send", "Start SCSI Receive"},
    // SDID
    {"Dest ID bit 7", "Dest ID bit 6", "Dest ID bit 5", "Dest ID bit 4",
     "Dest ID bit 3", "Dest ID bit 2", "Dest ID bit 1", "Dest ID bit 0"},
    // SIEN
    {"Initiator: phase mismatch, Target: ATN/ Active", "Function Complete", "SCSI bus Timeout", "Selected  or Reselected",
     "SCSI Gross Error", "Unexpected Disconnect", "SCSI RST/ Received", "Parity Error"},
    // SFBR
    {"First Byte Received bit 7", "First Byte Received bit 6", "First Byte Received bit 5", "First Byte Received bit 4",
     "First Byte Received bit 3", "First Byte Received bit 2", "First Byte Received bit 1", "First Byte Received bit 0"},
    // SIDL
    {"SIDL bit 7", "SIDL bit 6", "SIDL bit 5", "SIDL bit 4",
     "SIDL bit 3", "SIDL bit 2", "SIDL bit 1", "SIDL bit 0"},
    // SOCL
    {"REQ/", "ACK/", "BSY/", "SEL/",
     "ATN/", "MSG/", "C/D/", "I/O/"},
    // SODL
    {"SODL bit 7", "SODL bit 6", "SODL bit 5", "SODL bit 4",
     "SODL bit 3", "SODL bit 2", "SODL bit 1", "SODL bit 0"},
    // SSTAT0
    {"Initiator: phase mismatch, Target: ATN/ Active", "Function Complete", "SCSI bus Timeout", "Selected  or Reselected",
     "SCSI Gross Error", "Unexpected Disconnect", "SCSI RST/ Received", "Parity Error"},
    // SSTAT1: bits 6 and 5 carry the same words
    {"SIDL register full", "SODL register full", "SODL register full", "Arbitration in progress",
     "Lost arbitration", "Won arbitration", "SCSI RST/ Signal", "SCSI SDP/ Parity signal"},
    // SSTAT2
    {"FIFO Flag 3", "FIFO Flag 2", "FIFO Flag 1", "FIFO Flag 0",
     "Latched SCSI Parity", "Latched SCSI MSG", "Latched SCSI C/D", "Latched SCSI I/O"},
    // SXFER
    {"Disable halt on Parity error or ATN/", "SCSI xfer period bit 2", "SCSI xfer period bit 1", "SCSI xfer period bit 0",
     "Max SCSI Offset 3", "Max SCSI Offset 2", "Max SCSI Offset 1", "Max SCSI Offset 0"},
};


} // namespace zintu
