#include "sim/engine/script_engine.h"

#include "sim/engine/script_coverage.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/little_endian.h"
#include "sim/engine/script_engine_register_move.h"
#include "sim/engine/script_engine_transfer.h"
#include "sim/engine/siop.h"

namespace zintu::sim {

using namespace siop_offset;

ScriptEngine::ScriptEngine(Siop& chip, BusMasterMemory& memory, ScsiBus& scsi)
    : chip_(chip), memory_(memory), scsi_(scsi), regs_(chip.state_.regs.data()) {}

void ScriptEngine::reset() {
    trace_.flush_bytes();
    if (scsi_.selecting()) {  // a selection nobody answered is given up, ATN with it
        scsi_.end_selection();
        scsi_.set_attention(false);
    }
    state_.credit = 0;
    state_.waited = 0;
    state_.step = Step::fetch;
    state_.remaining = 0;
}

bool ScriptEngine::running() const { return chip_.state_.running; }

void ScriptEngine::wait_for_bus(uint32_t units) {
    state_.credit = units;
    wait_rest_of_slice();
}

void ScriptEngine::run(uint32_t units) {
    decoded_.memory_may_have_changed();  // by the program, since the last slice
    state_.credit += units;
    slice_start_time_ = scsi_.time();
    slice_credit_ = state_.credit;
    if (state_.step == Step::fetch) state_.waited = 0;  // a wait for the bus, if any, is over
    while (state_.credit > 0 && chip_.state_.running) {
        catch_up_bus();
        if (bus_stops_chip()) break;
        if (state_.step != Step::fetch) resume();
        else if (state_.instructions < fetch_limit_) run_instructions();
        else break;
    }
    if (!chip_.state_.running) state_.credit = 0;
}

// The fetch: the decoded instruction at DSP, written to the trace. Its words go to
// DCMD/DBC and DSPS and DSP moves past it in `load_fetch_registers`; as no instruction
// run at once reads or writes those, a run of them loads them once, for its last.
inline const DecodedInstruction& ScriptEngine::fetch(uint32_t dsp) {
    const DecodedInstruction& d = decoded_.at(dsp, memory_);
    trace_.instruction(d);
    if (coverage_ != nullptr) coverage_->fetched(d.address);
    return d;
}

inline void ScriptEngine::load_fetch_registers(const DecodedInstruction& d, uint32_t dsp_after) {
    put_le32(regs_ + DBC, d.w1);
    put_le32(regs_ + DSPS, d.w2);
    put_le32(regs_ + DSP, dsp_after);
}

// Instructions one after another while the slice lasts. Those the decode marks as done
// at once (register moves on plain registers, transfers that need not wait) run here
// in a loop, DSP, the slice and the count kept in locals meanwhile; any other is
// handed to its class and ends the loop.
void ScriptEngine::run_instructions() {
    static_assert(units_per_instruction == 1, "the loop counts instructions by the units they spend");
    uint32_t dsp = get_le32(regs_ + DSP);
    const int64_t credit_before = state_.credit;
    // A single step runs one instruction; otherwise the loop ends with the slice.
    int64_t credit_left = chip_.single_step_mode() ? credit_before - 1 : 0;
    if (fetch_limit_ != no_fetch_limit)
        credit_left = std::max(credit_left, credit_before - int64_t(fetch_limit_ - state_.instructions));
    // Nor past the bus's next event (a reselection falling due): it happens at its moment.
    const uint64_t until_event = scsi_.next_event_time() - slice_time();
    if (until_event < uint64_t(credit_before)) credit_left = std::max(credit_left, credit_before - int64_t(until_event));
    int64_t credit = credit_before;
    const DecodedInstruction* d;
    for (;;) {
        if (fetch_probe_ != nullptr && fetch_probe_->watched(dsp))
            fetch_probe_->fetching(dsp, state_.instructions + uint64_t(credit_before - credit));
        d = &fetch(dsp);
        --credit;
        switch (d->at_once) {
        case AtOnce::none: break;
        case AtOnce::move_data: dsp = move_plain_register<0>(*d); break;
        case AtOnce::move_shift_left: dsp = move_plain_register<1>(*d); break;
        case AtOnce::move_or: dsp = move_plain_register<2>(*d); break;
        case AtOnce::move_xor: dsp = move_plain_register<3>(*d); break;
        case AtOnce::move_and: dsp = move_plain_register<4>(*d); break;
        case AtOnce::move_shift_right: dsp = move_plain_register<5>(*d); break;
        case AtOnce::move_add: dsp = move_plain_register<6>(*d); break;
        case AtOnce::move_add_with_carry: dsp = move_plain_register<7>(*d); break;
        case AtOnce::transfer: dsp = take_transfer(*d); break;
        }
        if (d->at_once == AtOnce::none || credit <= credit_left) break;
    }
    state_.credit = credit;
    state_.instructions += uint64_t(credit_before - credit);
    if (d->at_once != AtOnce::none) {
        load_fetch_registers(*d, dsp);
        return finish();
    }
    load_fetch_registers(*d, d->next);
    state_.waited = 0;
    state_.instruction = d->address;
    execute(*d);
}

void ScriptEngine::execute(const DecodedInstruction& d) {
    switch (d.kind) {
    case InstructionClass::block_move: return execute_block_move(d);
    case InstructionClass::scsi_io: return execute_scsi_io(d);
    case InstructionClass::register_move:
        move_register<false>(d, d.field);
        return finish();
    case InstructionClass::transfer: return execute_transfer(d);
    case InstructionClass::memory_move: return execute_memory_move(d);
    case InstructionClass::illegal: return finish(dstat_bit::illegal_instruction);
    }
}

// One step of the instruction in progress.
void ScriptEngine::resume() {
    switch (state_.step) {
    case Step::fetch: break;
    case Step::block_move: continue_block_move(); break;
    case Step::memory_move: continue_memory_move(); break;
    case Step::arbitrate: try_select(); break;
    case Step::select_timeout: continue_select_timeout(); break;
    case Step::wait_disconnect: continue_wait_disconnect(); break;
    case Step::wait_reselect: continue_wait_reselect(); break;
    case Step::wait_phase: continue_transfer(); break;
    case Step::wait_forever: wait_rest_of_slice(); break;
    }
}

// A write into watched memory halts the chip once the instruction that made it is done
// (with the instruction's own causes or the step's, when it has any).
void ScriptEngine::finish(uint8_t dma_causes) {
    state_.step = Step::fetch;
    state_.waited = 0;
    if (!chip_.state_.running) return;  // the instruction stopped or reset the chip itself
    if (chip_.single_step_mode()) dma_causes |= dstat_bit::single_step;
    if (dma_causes == 0 && chip_.state_.watch.hit()) {
        trace_.event("stop: watched memory written");
        chip_.halt(0);
        return;
    }
    if (dma_causes != 0) {
        trace_.dma_stop(dma_causes | dstat_bit::dma_fifo_empty);
        chip_.halt(dma_causes);
    }
}

void ScriptEngine::stop_scsi(uint8_t scsi_causes) {
    state_.step = Step::fetch;
    state_.waited = 0;
    trace_.scsi_stop(scsi_causes);
    chip_.raise_scsi_cause(scsi_causes);
}

// Time has reached the bus's next event: the bus acts at its moment.
void ScriptEngine::catch_up_bus() {
    const uint64_t now = slice_time();
    if (scsi_.next_event_time() > now) return;
    tell_bus_time();
    scsi_.advance_to(now);
}

// A wait ends the slice, unless the bus has something to do before it ends (a
// reselection due): then time runs to that moment, the bus acts, and the waiting
// instruction looks again.
void ScriptEngine::wait_rest_of_slice() {
    uint64_t wait = uint64_t(std::max<int64_t>(state_.credit, 0));
    tell_bus_time();
    const uint64_t now = scsi_.time(), next = scsi_.next_event_time();
    if (next > now && next - now < wait) wait = next - now;
    state_.waited += wait;
    state_.credit -= int64_t(wait);
    if (state_.credit > 0) scsi_.advance_to(now + wait);
    else state_.credit = 0;
    uint8_t dwt = chip_.state_.regs[DWT];
    if (dwt != 0 && state_.waited >= uint64_t(dwt) * watchdog_units_per_count) {
        trace_.watchdog();
        state_.step = Step::fetch;
        state_.waited = 0;
        chip_.halt(dstat_bit::watchdog);
    }
}

// What the bus does to a chip busy with something else: a target's RST stops it, and
// a reselection does when SCNTL1 bit 5 lets the chip answer it outside WAIT RESELECT
// and SELECT.
bool ScriptEngine::bus_stops_chip() {
    constexpr uint8_t scntl1_enable_reselection = 0x20;
    if (scsi_.take_reset_by_target()) {
        chip_.scsi_reset_received();
        return true;
    }
    if (!scsi_.reselecting() || !(regs_[SCNTL1] & scntl1_enable_reselection)) return false;
    if (state_.step == Step::wait_reselect || state_.step == Step::arbitrate) return false;
    tell_bus_time();
    if (!chip_.answer_reselection()) return false;
    trace_.bus(scsi_);
    stop_scsi(sstat0_bit::reselected);
    return true;
}

bool ScriptEngine::wait_for_request() {
    if (scsi_.requesting()) return true;
    if (!scsi_.connected() && chip_.connection_latched()) {
        if (scsi_.take_reset_by_target()) chip_.scsi_reset_received();
        else left_unexpectedly();
        return false;
    }
    wait_rest_of_slice();
    return false;
}

void ScriptEngine::set_progress(uint32_t remaining, uint32_t address) {
    chip_.set_reg32(DBC, (state_.w1 & 0xFF000000) | remaining);
    chip_.set_reg32(DNAD, address);
}

bool ScriptEngine::stopped_by_own_write(uint32_t remaining, uint32_t address) {
    if (chip_.state_.running) return false;
    if (!chip_.state_.held_in_reset) set_progress(remaining, address);
    return true;
}

void ScriptEngine::write_memory(uint32_t address, uint8_t value) {
    MemoryWatch& watch = chip_.state_.watch;
    if (watch.any()) watch.writing(address, memory_.read(address), value, state_.instruction);
    if (write_probe_ != nullptr && write_probe_->first_covered(address, 1))
        write_probe_->wrote(address, memory_.read(address), value, state_.instruction);
    if (address < 0x100000) pages_written_.set(address / written_page_size);
    memory_.write(address, value);
    decoded_.memory_may_have_changed();
}

void ScriptEngine::copy_in_ram(uint8_t* to, const uint8_t* from, uint32_t count) {
    MemoryWatch& watch = chip_.state_.watch;
    uint32_t start = uint32_t(to - memory_.ram());
    if (watch.any()) {
        if (std::optional<uint32_t> at = watch.first_watched(start, count)) {
            uint32_t k = *at - start;
            watch.writing(*at, to[k], from[k], state_.instruction);
        }
    }
    if (count != 0) {
        for (uint32_t page = start / written_page_size; page <= (start + count - 1) / written_page_size; ++page)
            pages_written_.set(page);
        if (write_probe_ != nullptr)
            if (std::optional<uint32_t> at = write_probe_->first_covered(start, count))
                write_probe_->wrote(*at, to[*at - start], from[*at - start], state_.instruction);
    }
    std::memmove(to, from, count);
    decoded_.memory_may_have_changed();
}

// A table entry: a signed 24-bit offset from SRTCHA.
uint32_t ScriptEngine::table_address(uint32_t offset_field) {
    return chip_.reg32(SRTCHA) + uint32_t(signed24(offset_field));
}

} // namespace zintu::sim
