#pragma once
// The SIOP card's register block: 64 byte-wide offsets, answering in the card's memory
// window and at its I/O ports alike.
//
// The block is the chip's whole face to the program. Plain control registers read back
// what was last written; status registers are computed from the chip's state and some
// clear when read; the bus registers show the SCSI bus. Starting the chip (a write of
// DSP's top byte without manual start, or DCNTL's start bit) puts it in the running
// state at DSP; a stop cause (`halt`, `raise_scsi_cause`) takes it out again. What
// runs in between is the script engine's business (sim/engine/script_engine.h): `advance`
// hands it the machine's time while the chip runs, is out of reset and has the PC's
// bus through its DMA channel.
//
// The chip reaches PC memory only through `BusMasterMemory` and the SCSI lines only
// through `ScsiBus`; SBCL and SBDL show that bus as it is. The connected flag (SCNTL1
// bit 4, ISTAT 0x08) is set when the chip wins a selection or answers a reselection
// (or a write of SCNTL1 sets it) and drops when the bus goes free, whatever the chip
// is doing. The engine keeps its own latch of it (`connection_latched`), cleared only by
// WAIT DISCONNECT, an unexpected disconnect, SCSI RST or a write of SCNTL1: a move that
// finds the bus free while the latch is set is an unexpected disconnect.
//
// The chip answers only a reselection that carries its own ID bit (SCID). While it is
// halted the chip still hears the bus: a SCSI RST a target drives shows as SSTAT0 0x02;
// a target reselecting it is answered when SCNTL1 bit 5 (enable selection and
// reselection) is set, with SSTAT0 0x10 ("selected or reselected"); with the bit clear
// the reselection times out on the bus. A SCSI cause raised while halted and not yet
// read stops the next start at once, before its first instruction.
#include <array>
#include <cstddef>
#include <cstdint>

#include "sim/engine/bus_master_memory.h"
#include "sim/engine/bus_grant.h"
#include "sim/engine/memory_watch.h"
#include "sim/scsi/scsi_bus.h"
#include "sim/engine/script_engine.h"

namespace zintu::sim {

// Offsets of the registers in the block.
namespace siop_offset {
constexpr uint8_t SCNTL0 = 0x00, SCNTL1 = 0x01, SDID = 0x02, SIEN = 0x03, SCID = 0x04, SXFER = 0x05,
                  SODL = 0x06, SOCL = 0x07, SFBR = 0x08, SIDL = 0x09, SBDL = 0x0A, SBCL = 0x0B,
                  DSTAT = 0x0C, SSTAT0 = 0x0D, SSTAT1 = 0x0E, SSTAT2 = 0x0F, SRTCHA = 0x10,
                  CTEST0 = 0x14, CTEST1 = 0x15, CTEST2 = 0x16, CTEST3 = 0x17, CTEST4 = 0x18,
                  CTEST5 = 0x19, CTEST6 = 0x1A, CTEST7 = 0x1B, TEMP = 0x1C, DFIFO = 0x20, ISTAT = 0x21,
                  CTEST8 = 0x22, CTEST9 = 0x23, DBC = 0x24, DCMD = 0x27, DNAD = 0x28, DSP = 0x2C,
                  DSPS = 0x30, DMODE = 0x34, DIEN = 0x39, DWT = 0x3A, DCNTL = 0x3B, SRTCHB = 0x3C;
constexpr uint8_t first_gap = 0x35, last_gap = 0x38;  // no register there
} // namespace siop_offset

// What each byte of the block is, for the program and a script's register move alike.
enum class RegisterKind : uint8_t {
    plain,    // storage: reads back what was last written or what the chip put there
    status,   // computed from the chip and the bus (some clear when read); writes are lost
    command,  // a write acts (SCNTL1's RST, ISTAT's abort, DSP's top byte, DCNTL)
    gap,      // no register: reads 0, ignores writes
};

constexpr std::array<RegisterKind, 64> register_kinds = [] {
    using namespace siop_offset;
    std::array<RegisterKind, 64> kinds{};
    kinds.fill(RegisterKind::plain);
    for (uint8_t offset : {SIDL, SBDL, SBCL, DSTAT, SSTAT0, SSTAT1, SSTAT2, CTEST0, CTEST1, CTEST2, CTEST3, CTEST9})
        kinds[offset] = RegisterKind::status;
    for (uint8_t offset : {SCNTL1, ISTAT, uint8_t(DSP + 3), DCNTL}) kinds[offset] = RegisterKind::command;
    for (int offset = first_gap; offset <= last_gap; ++offset) kinds[offset] = RegisterKind::gap;
    return kinds;
}();

constexpr RegisterKind register_kind(uint8_t offset) { return register_kinds[offset & 0x3F]; }
constexpr bool plain_register(uint8_t offset) { return register_kind(offset) == RegisterKind::plain; }

// DMA stop causes, as DSTAT shows them.
namespace dstat_bit {
constexpr uint8_t dma_fifo_empty = 0x80, aborted = 0x10, single_step = 0x08, interrupt_instruction = 0x04,
                  watchdog = 0x02, illegal_instruction = 0x01;
constexpr uint8_t causes = 0x1F;
} // namespace dstat_bit

// SCSI stop causes, as SSTAT0 shows them.
namespace sstat0_bit {
constexpr uint8_t phase_mismatch = 0x80, selection_timeout = 0x20, reselected = 0x10, gross_error = 0x08,
                  unexpected_disconnect = 0x04, scsi_reset = 0x02, parity_error = 0x01;
} // namespace sstat0_bit

namespace istat_bit {
constexpr uint8_t abort = 0x80, sigp = 0x20, connected = 0x08, scsi_interrupt = 0x02, dma_interrupt = 0x01;
} // namespace istat_bit

// Hears the chip stop while it runs its time, at the simulated moment it stops (what
// draws the chip's face beside the bus). It only listens.
class ChipObserver {
public:
    virtual ~ChipObserver() = default;
    virtual void chip_stopped(uint64_t time) = 0;
};

class Siop {
public:
    static constexpr uint8_t chip_version = 0x02;  // what CTEST9 reads
    static constexpr uint8_t power_up_scid = 0x80;  // ID 7
    static constexpr uint8_t scsi_fifo_depth = 8;

    Siop(BusMasterMemory& memory, ScsiBus& scsi, const BusGrant& grant);
    Siop(const Siop&) = delete;
    Siop& operator=(const Siop&) = delete;

    // The program's side: one byte of the block.
    uint8_t read(uint8_t offset);
    void write(uint8_t offset, uint8_t value);
    // Simulated time for the chip (see ScriptEngine for the rate). Never re-entered:
    // nothing the chip does reaches back into the machine's time.
    void advance(uint32_t units);

    // The chip's own side, for the script engine and for tests.
    // Begins executing at DSP; ignored while running or held in reset. A chip started
    // while an abort is still requested in ISTAT stops at once, aborted.
    void start();
    // Stops the chip (if it runs) and adds DMA causes to DSTAT.
    void halt(uint8_t dma_causes);
    // Adds SCSI causes to SSTAT0; any of them stops a running script.
    void raise_scsi_cause(uint8_t scsi_causes);
    // A byte arriving from the SCSI bus into the SCSI FIFO (dropped when it is full).
    void push_scsi_fifo(uint8_t byte);
    void set_connected(bool connected);
    // Whether the reselection on the bus is of the chip's own ID (SCID).
    bool reselection_for_chip() const;
    // Answers the reselection on the bus if it is the chip's: connected, SFBR the IDs of
    // the reselection; true when there was one to answer.
    bool answer_reselection();
    // A SCSI RST some target drove: the chip lets go of the bus and stops with SSTAT0 0x02.
    void scsi_reset_received();
    // Appends what the chip does to this trace (null: none).
    void set_trace(TraceSink* trace) { engine_.set_trace(trace); }
    // Told of each stop the script engine makes (null: nobody).
    void set_observer(ChipObserver* observer) { observer_ = observer; }

    bool running() const { return state_.running; }
    uint32_t start_address() const { return state_.start_address; }  // DSP at the last start
    bool held_in_reset() const { return state_.held_in_reset; }
    bool single_step_mode() const;
    // Connected as ISTAT and SCNTL1 bit 4 show it: the chip connected (a selection won,
    // a reselection answered) and the bus not free since.
    bool connected() const;
    // The chip counts itself connected: it has not seen the target go (WAIT DISCONNECT,
    // an unexpected disconnect, RST, a write of SCNTL1).
    bool connection_latched() const;
    // Whether the card may master the PC's bus: its DMA channel is in cascade mode.
    bool bus_granted() const { return grant_.granted(); }
    bool target_mode() const;
    uint32_t reg32(uint8_t offset) const;  // four bytes of the block, little-endian
    // A register as the program would read it, without a read's side effects: DSTAT and
    // SSTAT0 keep their causes, CTEST3 its FIFO. For what watches the chip from outside.
    uint8_t peek(uint8_t offset) const;
    void set_reg32(uint8_t offset, uint32_t value);
    ScriptEngine& engine() { return engine_; }
    // The write watches the engine checks; a start or a reset forgets their last hit.
    MemoryWatch& write_watch() { return state_.watch; }
    const MemoryWatch& write_watch() const { return state_.watch; }

private:
    friend class ScriptEngine;  // the chip's own side works on these registers directly
    friend struct StateAccess;  // a machine snapshot copies State and the engine's State whole

    void power_up();
    uint8_t dstat_value() const;
    uint8_t istat_value() const;
    uint8_t sstat1_value() const;
    uint8_t sstat2_value() const;
    uint8_t pop_scsi_fifo();
    void write_scntl1(uint8_t value);
    void write_istat(uint8_t value);
    void write_dcntl(uint8_t value);
    void reset_scsi_bus();
    void notice_bus_while_idle();
    void tell_stop();

    ScsiBus& scsi_;
    const BusGrant& grant_;

    // Everything the chip keeps besides its engine's State, as plain values: a machine
    // snapshot copies and hashes the two whole (sim/machine/state_access.h), so a member
    // added here is kept by going back with no other list to add it to.
    struct State {
        std::array<uint8_t, 64> regs{};  // plain read/write registers, by offset
        uint8_t dstat_causes = 0;        // DSTAT bits 0-4
        uint8_t sstat0 = 0;
        uint8_t sstat0_while_halted = 0; // SSTAT0 causes raised while halted: the next start stops at once
        uint32_t connected_frees = 0;    // the bus's frees() when the connected bit was last set
        bool abort_requested = false;    // ISTAT bit 7 as last written
        bool sigp = false;               // ISTAT bit 5 as last written
        // Bytes waiting in the SCSI FIFO, oldest first. The DMA FIFO is always empty: a
        // block move takes each byte from the bus to memory in one step.
        std::array<uint8_t, scsi_fifo_depth> scsi_fifo{};
        uint8_t scsi_fifo_count = 0;
        uint8_t input_latch = 0;         // SIDL: the last byte taken from the bus
        uint8_t latched_phase = 0;       // SSTAT2 bits 2-0: MSG C/D I/O at the last phase mismatch
        bool running = false;
        bool held_in_reset = false;
        uint32_t start_address = 0;
        MemoryWatch watch;               // its ranges and the hit that halted the chip
    };

    State state_;
    // Set up, not state: not copied by a snapshot.
    bool advancing_ = false;          // inside advance: time handed now is not handed again
    ChipObserver* observer_ = nullptr;
    ScriptEngine engine_;
};

} // namespace zintu::sim
