#pragma once
// The SIOP's script engine: fetches and executes script instructions from PC memory
// for a budget of simulated time, and resumes where it left off when handed more.
//
// Time. One unit is one pass of the program's busy loop, about a microsecond of the
// simulated PC (`Bus::advance`). The rate is fixed, so the same keys and the same
// listing always give the same run:
//   - every instruction (fetch and execute)           1 unit
//   - every byte moved on the SCSI bus                 1 unit; in a synchronous data
//     phase the agreed period (4 ns units) per byte, counted in ns within the move
//   - a memory move                                    1 unit per 4 bytes
//   - a selection nobody answers times out after 250 000 units (250 ms)
//   - the watchdog: DWT x 1000 units (DWT milliseconds) of waiting (a selection that
//     nobody answers ends in its own timeout instead)
// An instruction is begun only while budget is left; one that needs more than is left
// (a memory move, a block move) goes on in the next slice. Time spent waiting (for the
// PC's bus, a REQ, a disconnect, a reselection, a free SCSI bus) uses up the slice. A
// slice is at most `max_slice_units` (about a simulated second); time handed beyond
// that in one call is not the chip's, so no single call runs long.
//
// The engine runs only inside `Siop::advance` and reaches nothing but the chip, its
// `BusMasterMemory` and its `ScsiBus`, none of which hands out time: it cannot be
// re-entered. A script that writes the chip's own registers (a register move, or a
// move into the card's memory window) gets the program's register semantics; if that
// stops or resets the chip, the instruction ends there.
//
// Where the chip's documentation leaves things open, this engine does:
//   - CALL keeps a single return address in TEMP: a nested CALL overwrites it.
//   - Register moves: the offset is taken modulo 64, like the register block; shifts
//     fill with 0 and move the bit shifted out into the carry; add sets the carry to
//     its carry out, add with carry adds it in; the other operators leave it alone.
//   - A block move with both the indirect and the table-indirect bit is illegal.
//   - A block move or a wait for a valid phase with no target on the bus waits for a
//     REQ that never comes (abort or watchdog ends it), unless the chip still counts
//     itself connected: then the target left without a WAIT DISCONNECT, and the stop
//     is an unexpected disconnect (SSTAT0 0x04) with DBC and DNAD telling what was left.
//   - The ACK held after the last byte of a MESSAGE IN move stays held until CLEAR ACK;
//     a following move waits for a REQ the target cannot give before it.
//   - SELECT while a target holds the bus waits for it to leave (arbitration). A
//     target reselecting the chip has won the bus first: SELECT answers it instead
//     (connected, SFBR the reselection's ID bits) and goes to its alternative address.
//   - WAIT RESELECT completes when a target reselects the chip (with its ID bit):
//     connected, SFBR the data lines as they were (the chip's ID bit and the target's);
//     at once when the chip is already connected by a reselection (its SELECT lost to
//     it); SIGP set while it waits sends it to its alternative address.
//   - A reselection while the chip runs anything else: with SCNTL1 bit 5 the chip
//     answers it and stops with SSTAT0 0x10 (checked before each instruction the
//     fetch loop does not run at once, and at the start of each slice); with the bit
//     clear the bus lets it time out.
//   - A SCSI RST a target drives stops the chip with SSTAT0 0x02 (Siop::scsi_reset_received).
//   - Target mode (SET TARGET, SCNTL0 bit 0): no initiator here ever selects the chip,
//     so block moves wait for one (abort or watchdog ends them), the SELECT opcode
//     (reselection) times out, WAIT DISCONNECT (disconnect) completes at once and WAIT
//     RESELECT (wait for selection) waits like in initiator mode.
//   - A memory move copies in ascending address order, so overlapping ranges behave
//     as a byte-by-byte copy; DBC counts down and DNAD follows the destination. A
//     count of 0 moves nothing.
//   - Registers the chip fills on its way: SFBR the first byte of every move in, SIDL
//     each byte received, SODL each byte sent, SDID the ID mask a SELECT used; DBC and
//     DNAD the count and address of the move in progress (a table entry's, for the
//     table-indirect form); DSPS the second word of every instruction. The fetch comes
//     before the execution: a register move reads its own words in DBC and DSPS, and
//     one that writes DSP's low bytes sends the next fetch there.
//   - A block move in acknowledges each byte before it writes it to memory. A move
//     whose own write stops the chip (ISTAT's abort bit or SCNTL1's RST through the
//     card's window) counts that byte as moved in DBC and DNAD; one that resets the
//     chip leaves every register at its power-up value.
//   - Any stop, start, software reset or SCSI RST drops the instruction in progress:
//     the next start fetches at DSP, which already points past it.
//   - Gross error: a data-phase move whose SXFER offset (low four bits) disagrees with
//     what the connected target agreed (synchronous: nonzero; asynchronous: zero) stops
//     before its first byte, with SSTAT0 0x08 and DBC and DNAD untouched by it.
//   - Parity: with SCNTL0 bit 3, a byte the target drives with bad parity still moves;
//     the chip stops after it with SSTAT0 0x01, or with SXFER bit 7 (disable halt on
//     parity error) at the end of the move; SCNTL0 bit 1 raises ATN with it. The chip's
//     own bytes carry bad parity with SCNTL1 bit 2: only the target sees that.
//   - The bus's time follows the engine's: before each byte and each bus action the
//     engine tells the bus how far into the slice it is, so bus events carry the
//     moment they happen. The fetch loop never runs past the bus's next event (a
//     reselection falling due), which happens at its own microsecond whatever the
//     slices, and each stop is told to the chip's observer at its moment.
//   - Single step: the step cause joins any DMA cause the instruction raised itself
//     (0x8C for an interrupt instruction, 0x89 for an illegal one); an instruction cut
//     short by a SCSI cause, the watchdog or an abort reports that cause alone.
#include <algorithm>
#include <cstdint>

#include "sim/engine/bus_master_memory.h"
#include "sim/engine/script_engine_decode.h"
#include "sim/engine/script_engine_trace.h"
#include "sim/engine/write_probe.h"
#include "sim/scsi/scsi_bus.h"

namespace zintu::sim {

class Siop;
class TraceSink;
class ScriptCoverage;

// The engine's code is split by instruction class: the fetch loop, the decode of the
// class and what every class shares here and in script_engine.cpp; block moves, SCSI
// I/O, transfers of control, register moves and memory moves in their own
// script_engine_*.cpp (with the bodies the fetch loop runs at once in their headers).
class ScriptEngine {
    friend struct StateAccess;  // a machine snapshot copies State whole

public:
    static constexpr uint32_t units_per_instruction = 1;
    static constexpr uint32_t units_per_scsi_byte = 1;
    static constexpr uint32_t memory_move_bytes_per_unit = 4;
    static constexpr uint32_t selection_timeout_units = 250'000;
    static constexpr uint32_t watchdog_units_per_count = 1'000;
    static constexpr uint32_t max_slice_units = 1u << 20;

    ScriptEngine(Siop& chip, BusMasterMemory& memory, ScsiBus& scsi);
    ScriptEngine(const ScriptEngine&) = delete;
    ScriptEngine& operator=(const ScriptEngine&) = delete;

    // A start, a stop or a reset: nothing in progress, the next step fetches at DSP.
    void reset();
    // Executes for `units` of simulated time. Called only while the chip runs, is out
    // of reset and has the PC's bus.
    void run(uint32_t units);
    // The chip runs but its DMA channel does not let it master the bus: it waits (and
    // the watchdog counts).
    void wait_for_bus(uint32_t units);

    void set_trace(TraceSink* trace) { trace_.attach(trace); }
    // Counts of what runs (zintu-run --coverage); null: none kept.
    void set_coverage(ScriptCoverage* coverage) { coverage_ = coverage; }
    ScriptCoverage* coverage() const { return coverage_; }
    // An event the engine did not cause itself (an abort, a reset), for the trace.
    void note(const char* text) { trace_.note(text); }
    // Instructions fetched since construction, each counted once, however it ended.
    uint64_t instructions() const { return state_.instructions; }
    // Re-running to an earlier point: no instruction past `count` is fetched (the engine
    // stays between instructions and leaves the rest of its slice) until it is lifted.
    void set_fetch_limit(uint64_t count) { fetch_limit_ = count; }
    void lift_fetch_limit() { fetch_limit_ = no_fetch_limit; }
    bool at_fetch_limit() const { return state_.step == Step::fetch && state_.instructions >= fetch_limit_; }
    uint32_t unspent_units() const { return state_.credit > 0 ? uint32_t(state_.credit) : 0; }
    // The simulated time the engine stands at in the slice it runs.
    uint64_t now() const { return slice_time(); }

    // What the history asks of the chip's work (sim/engine/write_probe.h): the 4 KiB
    // pages written since it last cleared them, and every write into some ranges and
    // fetch at some addresses while probes are set. None of it changes what the chip
    // does or is part of its state.
    const WrittenPages& pages_written() const { return pages_written_; }
    void clear_pages_written() { pages_written_.reset(); }
    void set_probes(WriteProbe* writes, FetchProbe* fetches) {
        write_probe_ = writes;
        fetch_probe_ = fetches;
    }

private:
    enum class Step : uint8_t {
        fetch,            // between instructions
        block_move,       // bytes of a block move to go
        memory_move,      // bytes of a memory move to go
        arbitrate,        // SELECT waiting for a free bus
        select_timeout,   // SELECT that nobody answered
        wait_disconnect,
        wait_reselect,
        wait_phase,       // JUMP/CALL/RETURN/INT waiting for a valid phase
        wait_forever,     // target mode: an initiator that never comes
    };

    // Everything the engine keeps between calls, as plain values: a copy of it and of
    // the chip's registers and memory is the whole machine state of a script.
    struct State {
        int64_t credit = 0;       // units of the current slice not yet spent
        uint64_t waited = 0;      // units the current wait has lasted
        uint64_t instructions = 0;
        Step step = Step::fetch;
        bool carry = false;
        // The instruction in progress.
        uint32_t w1 = 0, w2 = 0;
        uint32_t address = 0;     // block move: next memory byte; memory move: next source
        uint32_t destination = 0; // memory move: next destination
        uint32_t remaining = 0;   // bytes still to move
        uint8_t move_phase = 0;
        bool first_byte = false;  // block move in: the next byte is the move's first
        bool mode_checked = false;  // block move: SXFER checked against the target's mode
        bool parity_seen = false;   // block move: a byte with bad parity moved (halt deferred)
        uint32_t byte_ns = 1000;    // block move: what each byte takes (a synchronous data phase: its period)
        uint32_t ns_carry = 0;      // block move: ns spent short of a whole unit
        uint32_t instruction = 0;   // where the instruction in progress was fetched
    };

    // The fetch loop and the one decode of the class (script_engine.cpp).
    void run_instructions();
    const DecodedInstruction& fetch(uint32_t dsp);
    void load_fetch_registers(const DecodedInstruction& d, uint32_t dsp_after);
    void execute(const DecodedInstruction& d);
    void resume();

    // Block moves (script_engine_block_move.cpp).
    void execute_block_move(const DecodedInstruction& d);
    void continue_block_move();
    uint8_t receive_byte(bool last);
    uint8_t send_byte(bool last);
    void spend_byte_time();
    void left_unexpectedly();

    // SELECT, WAIT DISCONNECT, WAIT RESELECT, SET, CLEAR (script_engine_scsi_io.cpp).
    void execute_scsi_io(const DecodedInstruction& d);
    void execute_select(const DecodedInstruction& d);
    void try_select();
    void continue_select_timeout();
    void continue_wait_disconnect();
    void continue_wait_reselect();
    void execute_set_clear(uint32_t w1, bool set);
    void answer_reselection_and_jump();
    // A reselection or a target's RST that stops the chip before its next step.
    bool bus_stops_chip();

    // Register moves (script_engine_register_move.h): one body for the loop (plain
    // registers known) and for registers with the program's semantics.
    template <bool registers_plain>
    void move_register(const DecodedInstruction& d, uint8_t op);
    template <uint8_t op>
    uint32_t move_plain_register(const DecodedInstruction& d);  // the DSP it leaves

    // JUMP, CALL, RETURN, INT (script_engine_transfer.h and .cpp).
    bool condition_holds(const DecodedInstruction& d) const;
    uint32_t take_transfer(const DecodedInstruction& d);  // the DSP it leaves
    void execute_transfer(const DecodedInstruction& d);
    void continue_transfer();

    // Memory moves (script_engine_memory_move.cpp).
    void execute_memory_move(const DecodedInstruction& d);
    void continue_memory_move();

    // Shared by the classes (script_engine.cpp).
    // Ends the current instruction with these DMA causes (single step added in that
    // mode); a non-zero result stops the chip.
    void finish(uint8_t dma_causes = 0);
    // Ends it with a SCSI cause: the chip stops.
    void stop_scsi(uint8_t scsi_causes);
    // The rest of the slice passes waiting; the watchdog fires when it has waited long.
    void wait_rest_of_slice();
    // The target's REQ, for a move or a valid-phase wait: true when it is there; false
    // when the instruction waits (the slice is used up) or has ended.
    bool wait_for_request();
    // DBC (its count; DCMD stays the instruction's) and DNAD: what a move has left and
    // where it stands.
    void set_progress(uint32_t remaining, uint32_t address);
    // True when a move's own write stopped the chip (it reached ISTAT's abort bit or
    // SCNTL1's RST through the card's window): DBC and DNAD then count that byte as
    // moved, unless the write reset the chip (every register at its power-up value).
    bool stopped_by_own_write(uint32_t remaining, uint32_t address);
    // Every byte the chip writes into PC memory (a block move in, a memory move) goes
    // through these two, the one place that knows memory changed under the script (and
    // where the write watches, Siop::write_watch, see it).
    void write_memory(uint32_t address, uint8_t value);
    void copy_in_ram(uint8_t* to, const uint8_t* from, uint32_t count);

    // Where the engine stands in its slice, on the bus's clock, and the bus's clock set to it.
    uint64_t slice_time() const {
        return slice_start_time_ + uint64_t(std::max<int64_t>(slice_credit_ - state_.credit, 0));
    }
    void tell_bus_time() { scsi_.set_time(slice_time()); }
    // Time reached the bus's next event (a reselection due, one timing out): it happens.
    void catch_up_bus();

    uint8_t read_register(uint8_t offset);
    void write_register(uint8_t offset, uint8_t value);
    uint32_t table_address(uint32_t offset_field);
    bool running() const;

    Siop& chip_;
    BusMasterMemory& memory_;
    ScsiBus& scsi_;
    uint8_t* const regs_;  // the chip's register block, as the engine works on it
    State state_;
    static constexpr uint64_t no_fetch_limit = ~uint64_t(0);
    uint64_t fetch_limit_ = no_fetch_limit;
    uint64_t slice_start_time_ = 0;  // the bus's time as the slice began
    int64_t slice_credit_ = 0;       // the credit it began with
    DecodedScript decoded_;
    EngineTrace trace_;
    ScriptCoverage* coverage_ = nullptr;
    WrittenPages pages_written_;
    WriteProbe* write_probe_ = nullptr;
    FetchProbe* fetch_probe_ = nullptr;
};

} // namespace zintu::sim
