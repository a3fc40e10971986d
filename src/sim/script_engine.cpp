/*
 * Runs the chip's scripts on a budget of credit: run adds a slice's units and executes
 * instructions from DSP until the credit is spent or the chip stops. run_plain does simple
 * register moves and jumps in a tight loop, and execute_next takes whatever that loop leaves. An
 * instruction that must wait, or has more data than credit, names its state in step_, keeps its
 * operands in members and is resumed by step. finish ends an instruction, stop_scsi ends one for a
 * SCSI cause, and both set step_ back to fetch before the chip hears of it.
 */
#include "sim/script_engine.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

#include "sim/script_trace.h"
#include "sim/siop.h"

namespace zintu::sim {

namespace {

using namespace siop_offset;

// While this bit is set, run keeps away from run_plain and finish halts the chip after the
// instruction.
constexpr uint8_t dcntl_single_step = 0x10;
constexpr uint8_t scntl0_target_mode = 0x01;

// Fields of the first instruction word.
constexpr uint32_t bit(int n) { return uint32_t(1) << n; }
// The low 24 bits, so a count reaches at most 16,777,215.
constexpr uint32_t count_field(uint32_t w1) { return w1 & 0xFFFFFF; }
// Bits 24 to 26. In a register move the same three bits choose the operator of alu.
constexpr uint8_t phase_field(uint32_t w1) { return uint8_t(w1 >> 24 & 7); }
// Bits 27 to 29. In a block move they are not an opcode but three separate flags: when, table and
// indirect.
constexpr uint8_t opcode_field(uint32_t w1) { return uint8_t(w1 >> 27 & 7); }
// Shifts the 24-bit value to the top of the word and back, so that its bit 23 becomes the sign:
// 0xFFFFF8 gives -8, 0x000010 gives 16.
constexpr int32_t signed24(uint32_t v) { return int32_t(v << 8) >> 8; }

// Script words and wide registers are kept low byte first: the bytes 78 56 34 12 load as
// 0x12345678 on any host. memcpy lets p be unaligned.
uint32_t load_le32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    if constexpr (std::endian::native == std::endian::big)
        v = (v >> 24) | (v >> 8 & 0xFF00) | (v << 8 & 0xFF0000) | (v << 24);
    return v;
}

void store_le32(uint8_t* p, uint32_t v) {
    if constexpr (std::endian::native == std::endian::big)
        v = (v >> 24) | (v >> 8 & 0xFF00) | (v << 8 & 0xFF0000) | (v << 24);
    std::memcpy(p, &v, 4);
}

// Registers that are plain storage on both sides: a script's register move reads and
// writes them without the program-side decode.
constexpr bool plain_register(uint8_t offset) {
    switch (offset) {
    case SCNTL0: case SDID: case SIEN: case SCID: case SXFER: case SODL: case SOCL: case SFBR:
    case CTEST4: case CTEST5: case CTEST6: case CTEST7: case DFIFO: case CTEST8: case DMODE: case DIEN: case DWT:
        return true;
    // The DBC range ends at the third byte of DSP. The top byte of DSP is left out, so a script's
    // write to it goes through chip_.write.
    default:
        return (offset >= SRTCHA && offset < SRTCHA + 4) || (offset >= TEMP && offset < TEMP + 4) ||
               (offset >= DBC && offset < DSP + 3) || (offset >= DSPS && offset < DSPS + 4) ||
               (offset >= SRTCHB && offset < SRTCHB + 4);
    }
}

// The answers of plain_register worked out at compile time, so the hot path pays one array read
// per test. It has 64 entries, so an offset must be masked with 0x3F before it is used as an
// index.
struct PlainTable {
    bool plain[64];
    constexpr PlainTable() : plain() {
        for (int k = 0; k < 64; ++k) plain[k] = plain_register(uint8_t(k));
    }
};
constexpr PlainTable plain_table;

// The register-move operators: 000 data, 001 shift left, 010 or, 011 exclusive or,
// 100 and, 101 shift right, 110 add, 111 add with carry.
inline uint8_t alu(uint8_t op, uint8_t source, uint8_t data, bool& carry) {
    unsigned result;
    switch (op) {
    case 0: return data;
    // The bit shifted out goes to carry, but the old carry is not shifted in. Shifting 0x81 left
    // gives 0x02 with carry set.
    case 1: carry = source & 0x80; return uint8_t(source << 1);
    case 2: return source | data;
    case 3: return source ^ data;
    case 4: return source & data;
    case 5: carry = source & 1; return uint8_t(source >> 1);
    case 6: result = unsigned(source) + data; break;
    // Adding with the carry of the previous add lets a script add numbers wider than a byte, low
    // byte first.
    default: result = unsigned(source) + data + (carry ? 1 : 0); break;
    }
    // Reached by the two adds only. 0xFF + 0x01 makes 0x100: the result is 0x00 and carry is set.
    // The data move and the logical operators return earlier and leave carry as it was, so they
    // may stand between two linked adds.
    carry = result > 0xFF;
    return uint8_t(result);
}

// The condition of JUMP, CALL, RETURN and INT against SFBR and the phase the bus
// shows: true when the transfer happens.
template <typename PhaseOf>
inline bool condition_holds(uint32_t w1, uint8_t sfbr, PhaseOf phase_of) {
    // With neither comparison asked for this stays true, so bit 19 alone decides: set, the
    // transfer happens; clear, it does not.
    bool condition = true;
    if (w1 & bit(17)) condition = phase_of() == phase_field(w1);
    if (w1 & bit(18)) {
        // Bits set in the mask are ignored. With SFBR 0x81, data 0x80 and mask 0x01 the difference
        // is 0x01, which the mask removes, so the bytes count as equal.
        uint8_t mask = uint8_t(w1 >> 8), data = uint8_t(w1);
        condition = condition && ((sfbr ^ data) & ~mask) == 0;
    }
    // Bit 19 clear turns the combined result round. With both comparisons asked for, the transfer
    // then happens when either the phase or the data differs, not just when both do.
    return condition == bool(w1 & bit(19));
}

// Where a taken JUMP, CALL or RETURN goes; CALL keeps its return address in TEMP.
inline uint32_t transfer_to(uint32_t w1, uint32_t w2, uint32_t next, uint8_t* regs) {
    // A relative target counts from the instruction after this one, and the unsigned sum wraps as
    // needed: next 0x1008 with an offset field of 0xFFFFF0 (-16) gives 0x0FF8.
    uint32_t target = w1 & bit(23) ? next + uint32_t(signed24(w2)) : w2;
    switch (opcode_field(w1)) {
    // TEMP holds one return address, so a CALL inside a called routine overwrites the outer one
    // unless the script saves it first.
    case 1: store_le32(regs + TEMP, next); return target;
    // RETURN takes its target from TEMP, and the second word plays no part.
    case 2: return load_le32(regs + TEMP);
    default: return target;
    }
}

std::string hex32(uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "0x%08x", v);
    return b;
}

} // namespace

ScriptEngine::ScriptEngine(Siop& chip, BusMasterMemory& memory, ScsiBus& scsi)
    : chip_(chip), memory_(memory), scsi_(scsi) {}

void ScriptEngine::reset() {
    // Bytes of a transfer cut short by the reset are still written to the trace.
    if (trace_ != nullptr) trace_bytes_flush();
    if (scsi_.selecting()) {  // a selection nobody answered is given up, ATN with it
        scsi_.end_selection();
        scsi_.set_attention(false);
    }
    credit_ = 0;
    waited_ = 0;
    step_ = Step::fetch;
    remaining_ = 0;
}

bool ScriptEngine::running() const { return chip_.running_; }

// Spends a whole slice on waiting without fetching anything. The units go straight into waited_,
// so the watchdog counts this time too.
void ScriptEngine::wait_for_bus(uint32_t units) {
    credit_ = units;
    wait_rest_of_slice();
}

void ScriptEngine::run(uint32_t units) {
    // Added, not assigned: what the previous slice overspent is paid back from this one.
    credit_ += units;
    if (step_ == Step::fetch) waited_ = 0;  // a wait for the bus, if any, is over
    while (credit_ > 0 && chip_.running_) {
        if (step_ != Step::fetch) {
            step();
            continue;
        }
        // Tracing needs a line per instruction and single stepping a halt after it. The fast loop
        // does neither.
        if (trace_ == nullptr && !(chip_.regs_[DCNTL] & dcntl_single_step)) {
            run_plain();
            // With credit left, run_plain has stopped at an instruction it does not do, and
            // execute_next below must take that one or the loop would not advance.
            if (credit_ <= 0) break;
        }
        execute_next();
    }
    // A stopped chip saves up no time, so a later start does not begin with a burst of old credit.
    if (!chip_.running_) credit_ = 0;
}

// The hot path, for a chip that neither traces nor steps: register moves on plain
// registers and jumps, calls and returns that need not wait, fetched from RAM, in a
// loop on local counters. It returns, leaving DSP at it, on the first instruction it
// does not do itself; `execute_next` does that one.
void ScriptEngine::run_plain() {
    uint8_t* regs = chip_.regs_.data();
    // The member is written back only after the loop, so nothing called inside the loop may rely
    // on credit_ or change it.
    int64_t credit = credit_;
    uint64_t count = 0;
    while (credit > 0) {
        uint32_t dsp = load_le32(regs + DSP);
        const uint8_t* p = memory_.ram_span(dsp, 8);
        // Without a direct span for all eight bytes, the fetch is left to execute_next, which
        // reads through memory_.read32.
        if (p == nullptr) break;
        uint32_t w1 = load_le32(p), w2 = load_le32(p + 4);
        uint32_t next = dsp + 8;
        unsigned kind = w1 >> 27;  // class and opcode
        // The top five bits: 0x0D to 0x0F are class 1 with opcodes 5 to 7, and 0x10 to 0x12 below
        // are class 2 with opcodes 0 to 2. INT would be 0x13 and is left to execute_next, as it
        // stops the chip.
        if (kind >= 0x0D && kind <= 0x0F) {  // register moves
            uint8_t offset = uint8_t(w1 >> 16 & 0x3F);
            // Leaves before any register is stored, so DSP still points here and execute_next
            // fetches the same instruction again.
            if (!plain_table.plain[offset]) break;
            // Fetched first: the move sees its own DBC and DSPS, and a DSP it writes stands.
            store_le32(regs + DBC, w1);
            store_le32(regs + DSPS, w2);
            store_le32(regs + DSP, next);
            uint8_t source = kind == 0x0D ? regs[SFBR] : regs[offset];
            regs[kind == 0x0E ? SFBR : offset] = alu(phase_field(w1), source, uint8_t(w1 >> 8), carry_);
        } else if (kind >= 0x10 && kind <= 0x12) {  // JUMP, CALL, RETURN
            if (w1 & bit(16)) break;  // waits for a valid phase
            if (condition_holds(w1, regs[SFBR], [this] { return uint8_t(scsi_.phase()); }))
                next = transfer_to(w1, w2, next, regs);
            store_le32(regs + DBC, w1);
            store_le32(regs + DSPS, w2);
            store_le32(regs + DSP, next);
        } else {
            break;
        }
        --credit;
        ++count;
    }
    // Reached by every way out of the loop, so the count and the credit stay right after a break
    // as well.
    credit_ = credit;
    instructions_ += count;
}

// Any one instruction, fetched wherever DSP points; what waits or moves data keeps its
// state in the engine and is resumed by `step`.
void ScriptEngine::execute_next() {
    uint8_t* regs = chip_.regs_.data();
    waited_ = 0;
    uint32_t dsp = load_le32(regs + DSP);
    // Kept for the memory watch, which reports the address of the writing instruction. DSP has
    // moved on by the time the write happens.
    instruction_address_ = dsp;
    uint32_t w1 = memory_.read32(dsp), w2 = memory_.read32(dsp + 4);
    store_le32(regs + DBC, w1);  // DCMD is its top byte
    store_le32(regs + DSPS, w2);
    // DSP moves on before the instruction executes: relative transfers and the return address of
    // CALL count from this value, and a memory move raises it again for its third word.
    store_le32(regs + DSP, dsp + 8);
    credit_ -= units_per_instruction;
    ++instructions_;
    const bool memory_move = (w1 >> 24) == 0xC0;  // the only three-word instruction
    const uint32_t w3 = memory_move ? memory_.read32(dsp + 8) : 0;
    // Traced before execution, so that the instruction's line stands above the lines for what it
    // did.
    if (trace_ != nullptr) trace_instruction(dsp, w1, w2, w3, memory_move);
    switch (w1 >> 30) {
    case 0: execute_block_move(w1, w2); break;
    case 1:
        if (opcode_field(w1) >= 5) execute_register_move(w1);
        else execute_io(w1, w2);
        break;
    case 2:
        if (opcode_field(w1) > 3) {
            finish(dstat_bit::illegal_instruction);
        } else {
            // Both words are kept because the transfer may have to wait for a phase, and step then
            // calls finish_transfer with no arguments.
            w1_ = w1;
            w2_ = w2;
            finish_transfer();
        }
        break;
    default:
        if (memory_move) execute_memory_move(dsp, w1, w2, w3);
        else finish(dstat_bit::illegal_instruction);
        break;
    }
}

// One step of the instruction in progress.
void ScriptEngine::step() {
    switch (step_) {
    case Step::fetch: break;
    case Step::block_move: continue_block_move(); break;
    case Step::memory_move: continue_memory_move(); break;
    case Step::arbitrate: try_select(); break;
    case Step::select_timeout: continue_select_timeout(); break;
    case Step::wait_disconnect: continue_wait_disconnect(); break;
    case Step::wait_reselect: continue_wait_reselect(); break;
    case Step::wait_phase: finish_transfer(); break;
    // Nothing in this step completes the instruction: the watchdog ends it, or a reset or stop
    // from outside.
    case Step::wait_forever: wait_rest_of_slice(); break;
    }
}

void ScriptEngine::write_memory(uint32_t address, uint8_t value) {
    MemoryWatch& watch = chip_.watch_;
    // Told before the write, while the old value can still be read from memory.
    if (watch.any()) watch.writing(address, memory_.read(address), value, instruction_address_);
    memory_.write(address, value);
}

void ScriptEngine::copy_in_ram(uint8_t* to, const uint8_t* from, uint32_t count) {
    MemoryWatch& watch = chip_.watch_;
    if (watch.any()) {
        // The offset from the start of RAM is used as the address the watch compares with.
        uint32_t start = uint32_t(to - memory_.ram());
        if (std::optional<uint32_t> at = watch.first_watched(start, count)) {
            // Only the first watched byte of the chunk is reported. Copying to 0x100 with 0x104
            // watched gives k = 4, and to[4] and from[4] are its old and new values.
            uint32_t k = *at - start;
            watch.writing(*at, to[k], from[k], instruction_address_);
        }
    }
    std::memmove(to, from, count);
}

// A write into watched memory halts the chip once the instruction that made it is done.
void ScriptEngine::finish(uint8_t dma_causes) {
    step_ = Step::fetch;
    waited_ = 0;
    if (!chip_.running_) return;  // the instruction stopped or reset the chip itself
    // A DMA cause or single stepping halts the chip anyway and must show up in DSTAT, so the halt
    // without a cause is for when there is neither.
    if (chip_.watch_.hit() && dma_causes == 0 && !(chip_.regs_[DCNTL] & dcntl_single_step)) {
        if (trace_ != nullptr) trace_event("stop: watched memory written");
        chip_.halt(0);
        return;
    }
    if (chip_.regs_[DCNTL] & dcntl_single_step) dma_causes |= dstat_bit::single_step;
    if (dma_causes != 0) {
        if (trace_ != nullptr) {
            char b[48];
            std::snprintf(b, sizeof b, "stop: DSTAT 0x%02x", dma_causes | dstat_bit::dma_fifo_empty);
            trace_event(b);
        }
        chip_.halt(dma_causes);
    }
}

// Ends the instruction without going through finish, so neither a watched write nor single
// stepping adds a halt of its own. Callers set DBC, DNAD and the latched phase first, so they are
// in place when the cause is raised.
void ScriptEngine::stop_scsi(uint8_t scsi_causes) {
    step_ = Step::fetch;
    waited_ = 0;
    if (trace_ != nullptr) {
        trace_bytes_flush();
        char b[48];
        std::snprintf(b, sizeof b, "stop: SSTAT0 0x%02x", scsi_causes);
        trace_event(b);
    }
    chip_.raise_scsi_cause(scsi_causes);
}

void ScriptEngine::wait_rest_of_slice() {
    // Credit can be below zero here, and converted to unsigned it would become a huge wait that
    // sets off the watchdog at once.
    waited_ += uint64_t(std::max<int64_t>(credit_, 0));
    credit_ = 0;
    uint8_t dwt = chip_.regs_[DWT];
    // A DWT of 0 turns the watchdog off. With DWT at 3 the halt comes once three times
    // watchdog_units_per_count units have been waited, at the end of the slice that reaches it.
    if (dwt != 0 && waited_ >= uint64_t(dwt) * watchdog_units_per_count) {
        if (trace_ != nullptr) {
            trace_bytes_flush();
            trace_event("stop: watchdog");
        }
        step_ = Step::fetch;
        waited_ = 0;
        chip_.halt(dstat_bit::watchdog);
    }
}

// ---- registers, as a script's register move and table reads see them ----

uint8_t ScriptEngine::read_register(uint8_t offset) {
    offset &= 0x3F;
    return plain_table.plain[offset] ? chip_.regs_[offset] : chip_.read(offset);
}

void ScriptEngine::write_register(uint8_t offset, uint8_t value) {
    offset &= 0x3F;
    // The write through the chip may stop or reset it, so callers go on to finish, which looks at
    // running_.
    if (plain_table.plain[offset]) chip_.regs_[offset] = value;
    else chip_.write(offset, value);
}

// A table entry: a signed 24-bit offset from SRTCHA.
uint32_t ScriptEngine::table_address(uint32_t offset_field) {
    // The top byte of the field is dropped, so a whole instruction word may be passed in. SRTCHA
    // 0x2000 with field 0xFFFFF8 gives 0x1FF8.
    return load_le32(chip_.regs_.data() + SRTCHA) + uint32_t(signed24(offset_field));
}

// ---- block moves ----

void ScriptEngine::execute_block_move(uint32_t w1, uint32_t w2) {
    // Example: 0x0E000001 has just bit 27 of these set. It moves one byte in phase 6, message out,
    // directly from the address in the second word.
    bool indirect = w1 & bit(29), table = w1 & bit(28), when = w1 & bit(27);
    uint32_t count = count_field(w1);
    uint32_t address = w2;
    if (indirect && table) return finish(dstat_bit::illegal_instruction);
    if (table) {
        uint32_t entry = table_address(w2);
        // A table entry is two words, the count and then the address. DBC takes the entry's count
        // but keeps the instruction's top byte.
        count = count_field(memory_.read32(entry));
        address = memory_.read32(entry + 4);
        chip_.set_reg32(DBC, (w1 & 0xFF000000) | count);
    } else if (indirect) {
        address = memory_.read32(w2);
    }
    chip_.set_reg32(DNAD, address);
    // A count of zero is refused, not taken as the largest count. DNAD is already set, so it can
    // be read after the stop.
    if (count == 0) return finish(dstat_bit::illegal_instruction);
    if (chip_.target_mode()) {
        step_ = Step::wait_forever;
        return;
    }
    if (!when) return finish(dstat_bit::illegal_instruction);
    w1_ = w1;
    address_ = address;
    remaining_ = count;
    move_phase_ = phase_field(w1);
    first_byte_ = true;
    // Nothing is moved yet: the loop in run calls step while credit is left, and the first byte
    // goes then.
    step_ = Step::block_move;
    run_bytes_.clear();
    run_count_ = 0;
    run_inbound_ = is_input(ScsiPhase(move_phase_));
}

bool ScriptEngine::wait_for_request() {
    if (scsi_.requesting()) return true;
    // Tells a target that has gone from one that is merely slow. If the chip does not count itself
    // connected either, the wait goes on until something changes or the watchdog ends it.
    if (!scsi_.connected() && chip_.connected()) {
        left_unexpectedly();
        return false;
    }
    wait_rest_of_slice();
    return false;
}

// The target let go of the bus while the chip still counted on it.
void ScriptEngine::left_unexpectedly() {
    chip_.set_connected(false);
    if (step_ == Step::block_move) {
        chip_.set_reg32(DBC, (w1_ & 0xFF000000) | remaining_);
        chip_.set_reg32(DNAD, address_);
    }
    if (trace_ != nullptr) trace_bus();
    stop_scsi(sstat0_bit::unexpected_disconnect);
}

void ScriptEngine::continue_block_move() {
    const bool inbound = is_input(ScsiPhase(move_phase_));
    while (remaining_ > 0) {
        // Running out of credit in the middle of a move is normal: address_ and remaining_ say
        // where the next slice goes on.
        if (credit_ <= 0) return;
        if (!wait_for_request()) return;
        // The target has asked for a byte, so the watchdog measures the wait for each byte and not
        // the whole move.
        waited_ = 0;
        if (trace_ != nullptr) trace_bus();
        if (uint8_t(scsi_.phase()) != move_phase_) {
            chip_.latched_phase_ = uint8_t(scsi_.phase());
            // The registers tell the program what was left. If a move of 36 bytes is cut short
            // after 4, DBC holds 32 and DNAD the start plus 4.
            chip_.set_reg32(DBC, (w1_ & 0xFF000000) | remaining_);
            chip_.set_reg32(DNAD, address_);
            return stop_scsi(sstat0_bit::phase_mismatch);
        }
        bool last = remaining_ == 1;
        uint8_t byte;
        if (inbound) {
            // The byte is taken off the bus before the acknowledge, which lets the target change
            // the data lines.
            byte = scsi_.data_lines();
            write_memory(address_, byte);
            if (!chip_.running_) return;  // the byte landed in the chip's own registers
            chip_.input_latch_ = byte;
            // SFBR keeps the first byte of an inbound move, so a following JUMP or INT can test
            // it.
            if (first_byte_) chip_.regs_[SFBR] = byte;
            first_byte_ = false;
            scsi_.acknowledge();
            // ACK stays on after the last message byte, so the script can look at the message and
            // raise ATN to object before its CLEAR ACK lets the target go on.
            if (!(last && ScsiPhase(move_phase_) == ScsiPhase::message_in)) scsi_.release_acknowledge();
        } else {
            byte = memory_.read(address_);
            // ATN must fall before the last message byte is acknowledged, or the target would take
            // it that more message bytes follow.
            if (last && ScsiPhase(move_phase_) == ScsiPhase::message_out) scsi_.set_attention(false);
            chip_.regs_[SODL] = byte;
            scsi_.set_initiator_data(byte);
            scsi_.acknowledge();
            scsi_.release_acknowledge();
        }
        if (trace_ != nullptr) {
            if (run_count_ < 16) {
                char b[4];
                std::snprintf(b, sizeof b, " %02x", byte);
                run_bytes_ += b;
            }
            ++run_count_;
        }
        ++address_;
        --remaining_;
        credit_ -= units_per_scsi_byte;
        chip_.set_reg32(DBC, (w1_ & 0xFF000000) | remaining_);
        chip_.set_reg32(DNAD, address_);
    }
    if (trace_ != nullptr) {
        trace_bytes_flush();
        trace_bus();
    }
    finish();
}

// ---- SELECT, WAIT DISCONNECT, WAIT RESELECT, SET, CLEAR ----

void ScriptEngine::execute_io(uint32_t w1, uint32_t w2) {
    w1_ = w1;
    w2_ = w2;
    switch (opcode_field(w1)) {
    case 0: execute_select(w1); break;
    case 1:
        // Set before the first try: if the wait is not over at once, step comes back to it, and if
        // it is, finish sets fetch again.
        step_ = Step::wait_disconnect;
        continue_wait_disconnect();
        break;
    case 2:
        step_ = Step::wait_reselect;
        continue_wait_reselect();
        break;
    case 3: execute_set_clear(w1, true); break;
    case 4: execute_set_clear(w1, false); break;
    }
}

void ScriptEngine::execute_select(uint32_t w1) {
    // The ID sits in bits 16 to 23 of either the instruction or the table word: 0x45020000 selects
    // with SDID 0x02 and, through bit 24, with ATN.
    uint32_t id_word = w1 & bit(25) ? memory_.read32(table_address(w1)) : w1;
    chip_.regs_[SDID] = uint8_t(id_word >> 16);
    if (chip_.target_mode()) {  // reselecting an initiator: there is none
        step_ = Step::select_timeout;
        return;
    }
    step_ = Step::arbitrate;
    try_select();
}

void ScriptEngine::try_select() {
    if (scsi_.connected()) {  // arbitration waits for a free bus
        wait_rest_of_slice();
        return;
    }
    // Time spent waiting for a free bus does not count towards the selection timeout.
    waited_ = 0;
    chip_.set_connected(false);
    bool attention = w1_ & bit(24);
    if (scsi_.select(chip_.regs_[SDID], chip_.regs_[SCID], attention)) {
        chip_.set_connected(true);
        if (trace_ != nullptr) trace_bus();
        finish();
        return;
    }
    step_ = Step::select_timeout;
}

void ScriptEngine::continue_select_timeout() {
    // The min keeps the subtraction from wrapping. Were the timeout 100 units, a first slice of 60
    // would leave 40, and a second slice of 60 would end it with 20 to spare. The time is added
    // here and not by wait_rest_of_slice, so the watchdog does not cut in.
    uint64_t left = selection_timeout_units - std::min<uint64_t>(waited_, selection_timeout_units);
    if (uint64_t(credit_) < left) {
        waited_ += uint64_t(credit_);
        credit_ = 0;
        return;
    }
    credit_ -= int64_t(left);
    stop_scsi(sstat0_bit::selection_timeout);  // the stop gives the selection up
}

void ScriptEngine::continue_wait_disconnect() {
    if (chip_.target_mode() || !scsi_.connected()) {
        // The disconnect was expected. Clearing the chip's flag keeps wait_for_request from later
        // reporting it as unexpected.
        chip_.set_connected(false);
        if (trace_ != nullptr) trace_bus();
        finish();
        return;
    }
    wait_rest_of_slice();
}

void ScriptEngine::continue_wait_reselect() {
    if (chip_.sigp_) {
        uint32_t dsp = chip_.reg32(DSP);
        // DSP already points past this instruction, so a relative target counts from the next one.
        uint32_t to = w1_ & bit(26) ? dsp + uint32_t(signed24(w2_)) : w2_;
        chip_.set_reg32(DSP, to);
        if (trace_ != nullptr) trace_event("SIGP: to " + hex32(to));
        finish();
        return;
    }
    wait_rest_of_slice();
}

void ScriptEngine::execute_set_clear(uint32_t w1, bool set) {
    constexpr uint32_t atn = bit(3), ack = bit(6), target = bit(9);
    if (w1 & atn) scsi_.set_attention(set);
    if (w1 & ack) {
        // ACK is touched only when its state changes, so setting it twice does not acknowledge
        // twice.
        if (set && !scsi_.ack_held()) scsi_.acknowledge();
        if (!set && scsi_.ack_held()) scsi_.release_acknowledge();
    }
    if (w1 & target) {
        if (set) chip_.regs_[SCNTL0] |= scntl0_target_mode;
        else chip_.regs_[SCNTL0] &= uint8_t(~scntl0_target_mode);
    }
    if (trace_ != nullptr) trace_bus();
    finish();
}

// ---- register moves ----

void ScriptEngine::execute_register_move(uint32_t w1) {
    uint8_t form = opcode_field(w1);  // 5: reg := SFBR op data, 6: SFBR := reg op data, 7: reg := reg op data
    uint8_t offset = uint8_t(w1 >> 16 & 0x3F);
    // Form 5 does not read the register it is about to write. Example: 0x7E340100 is form 7 with
    // operator 6, so it adds 1 to the register at offset 0x34.
    uint8_t source = form == 5 ? chip_.regs_[SFBR] : read_register(offset);
    uint8_t result = alu(phase_field(w1), source, uint8_t(w1 >> 8), carry_);
    uint8_t destination = form == 6 ? SFBR : offset;
    write_register(destination, result);
    if (trace_ != nullptr) {
        char b[48];
        std::snprintf(b, sizeof b, "%s = 0x%02x", register_name(destination).c_str(), unsigned(result));
        trace_event(b);
    }
    finish();
}

// ---- JUMP, CALL, RETURN, INT ----

// The condition is tested once the target asks for a byte, when the instruction wants
// a valid phase; until then it waits as Step::wait_phase.
void ScriptEngine::finish_transfer() {
    const uint32_t w1 = w1_;
    if ((w1 & bit(16)) && !chip_.target_mode() && !scsi_.requesting()) {
        // Set before the call, because wait_for_request may find the target gone and stop the
        // chip, which puts step_ back to fetch. The other order would undo that.
        step_ = Step::wait_phase;
        wait_for_request();
        return;
    }
    step_ = Step::fetch;
    uint8_t* regs = chip_.regs_.data();
    if (!condition_holds(w1, regs[SFBR], [this] { return uint8_t(scsi_.phase()); })) {
        if (trace_ != nullptr) trace_event("not taken");
        return finish();
    }
    // DSPS already holds the second word, so the program can read which INT stopped the script.
    if (opcode_field(w1) == 3) return finish(dstat_bit::interrupt_instruction);
    store_le32(regs + DSP, transfer_to(w1, w2_, load_le32(regs + DSP), regs));
    if (trace_ != nullptr) trace_event("to " + hex32(load_le32(regs + DSP)));
    finish();
}

// ---- memory move ----

void ScriptEngine::execute_memory_move(uint32_t dsp, uint32_t w1, uint32_t w2, uint32_t w3) {
    chip_.set_reg32(DSP, dsp + 12);
    chip_.set_reg32(DNAD, w3);
    address_ = w2;
    destination_ = w3;
    // Unlike in a block move, a count of zero is no error: the loop is skipped and the instruction
    // finishes.
    remaining_ = count_field(w1);
    w1_ = w1;
    step_ = Step::memory_move;
    continue_memory_move();
}

void ScriptEngine::continue_memory_move() {
    while (remaining_ > 0) {
        if (credit_ <= 0) return;
        uint64_t affordable = uint64_t(credit_) * memory_move_bytes_per_unit;
        // As much as the credit pays for, so a long copy is spread over several slices.
        uint32_t chunk = uint32_t(std::min<uint64_t>(remaining_, affordable));
        uint8_t* from = memory_.ram_span(address_, chunk);
        uint8_t* to = memory_.ram_span(destination_, chunk);
        if (from != nullptr && to != nullptr && (to <= from || to >= from + chunk)) {
            copy_in_ram(to, from, chunk);  // no overlap that a forward copy would see
        } else {
            // When the destination starts inside the source, bytes already written are read again:
            // copying 4 bytes from 0x100 to 0x101 fills 0x101 to 0x104 with the byte at 0x100.
            // Memory without a direct span also goes this way, byte by byte.
            for (uint32_t k = 0; k < chunk; ++k) {
                write_memory(destination_ + k, memory_.read(address_ + k));
                if (!chip_.running_) return;  // it wrote the chip's own registers
            }
        }
        address_ += chunk;
        destination_ += chunk;
        remaining_ -= chunk;
        // Rounded up, so even one byte costs a unit. Were it 4 bytes to a unit, 10 bytes would
        // cost 3.
        credit_ -= int64_t((chunk + memory_move_bytes_per_unit - 1) / memory_move_bytes_per_unit);
        chip_.set_reg32(DBC, (w1_ & 0xFF000000) | remaining_);
        chip_.set_reg32(DNAD, destination_);
    }
    if (trace_ != nullptr) {
        // Taken from the instruction, since remaining_ has reached zero.
        uint32_t count = count_field(w1_);
        trace_event("copied " + std::to_string(count) + (count == 1 ? " byte" : " bytes"));
    }
    finish();
}

// ---- trace ----

void ScriptEngine::trace_instruction(uint32_t dsp, uint32_t w1, uint32_t w2, uint32_t w3, bool three_words) {
    char b[64];
    if (three_words) std::snprintf(b, sizeof b, "%08x  %08x %08x %08x  ", dsp, w1, w2, w3);
    else std::snprintf(b, sizeof b, "%08x  %08x %08x  ", dsp, w1, w2);
    trace_->line(b + describe_instruction(w1, w2, w3));
}

// The ten spaces put the text below the instruction words, past the eight-digit address and its
// two spaces. trace_ must not be null here.
void ScriptEngine::trace_event(const std::string& text) { trace_->line("          " + text); }

void ScriptEngine::note(const char* text) {
    if (trace_ == nullptr) return;
    trace_bytes_flush();
    trace_event(text);
}

void ScriptEngine::trace_bus() {
    bool connected = scsi_.connected();
    uint8_t phase = uint8_t(scsi_.phase());
    // While the bus is free the phase means nothing, so a change in it is not reported.
    if (connected == traced_connected_ && (!connected || phase == traced_phase_)) return;
    trace_bytes_flush();  // the bytes of a move cut short went before the change
    traced_connected_ = connected;
    traced_phase_ = phase;
    trace_event(std::string("bus: ") + (connected ? phase_name(phase) : "free"));
}

void ScriptEngine::trace_bytes_flush() {
    if (run_count_ == 0) return;
    char b[48];
    std::snprintf(b, sizeof b, "%s %u byte%s:", run_inbound_ ? "received" : "sent", run_count_,
                  run_count_ == 1 ? "" : "s");
    // Just 16 bytes were collected, though run_count_ counted them all: a run of 20 prints 20 as
    // its count, then 16 bytes and the dots.
    trace_event(b + run_bytes_ + (run_count_ > 16 ? " ..." : ""));
    run_bytes_.clear();
    run_count_ = 0;
}

} // namespace zintu::sim
