// Block moves: count bytes between memory and the SCSI bus in one phase, directly,
// through a pointer (indirect) or from a table entry at SRTCHA + offset.
#include "platform/little_endian.h"
#include "sim/engine/script_engine.h"
#include "sim/engine/siop.h"

namespace zintu::sim {

using namespace siop_offset;

namespace {
constexpr uint8_t sxfer_no_halt_on_parity = 0x80;
constexpr uint8_t scntl0_check_parity = 0x08, scntl0_atn_on_parity = 0x02;
constexpr uint8_t scntl1_even_parity = 0x04;
}

void ScriptEngine::execute_block_move(const DecodedInstruction& d) {
    const uint32_t w1 = d.w1;
    const bool indirect = w1 & instruction_bit::indirect, table = w1 & instruction_bit::table_indirect;
    state_.w1 = w1;
    if (indirect && table) return finish(dstat_bit::illegal_instruction);
    uint32_t count = count_field(w1);
    uint32_t address = d.w2;
    if (table) {
        uint32_t entry = table_address(d.w2);
        count = count_field(memory_.read32(entry));
        address = memory_.read32(entry + 4);
        trace_.table_entry(entry, count, address);
    } else if (indirect) {
        address = memory_.read32(d.w2);
        trace_.indirect_address(d.w2, address);
    }
    set_progress(count, address);
    if (count == 0) return finish(dstat_bit::illegal_instruction);
    if (chip_.target_mode()) {
        state_.step = Step::wait_forever;
        return;
    }
    if (!(w1 & instruction_bit::when)) return finish(dstat_bit::illegal_instruction);
    state_.address = address;
    state_.remaining = count;
    state_.move_phase = phase_field(w1);
    state_.first_byte = true;
    state_.mode_checked = false;
    state_.parity_seen = false;
    state_.byte_ns = ScsiBus::asynchronous_byte_ns;
    state_.ns_carry = 0;
    state_.step = Step::block_move;
    trace_.begin_transfer(is_input(ScsiPhase(state_.move_phase)));
}

// The target let go of the bus while the chip still counted on it.
void ScriptEngine::left_unexpectedly() {
    chip_.set_connected(false);
    if (state_.step == Step::block_move) set_progress(state_.remaining, state_.address);
    trace_.bus(scsi_);
    stop_scsi(sstat0_bit::unexpected_disconnect);
}

// One byte from the target, acknowledged before it goes to memory (the last byte of a
// MESSAGE IN stays acknowledged-pending until CLEAR ACK).
uint8_t ScriptEngine::receive_byte(bool last) {
    uint8_t byte = scsi_.data_lines();
    chip_.state_.input_latch = byte;
    if (state_.first_byte) regs_[SFBR] = byte;
    state_.first_byte = false;
    scsi_.acknowledge();
    if (!(last && ScsiPhase(state_.move_phase) == ScsiPhase::message_in)) scsi_.release_acknowledge();
    return byte;
}

// One byte to the target; ATN drops before the last byte of a MESSAGE OUT.
uint8_t ScriptEngine::send_byte(bool last) {
    uint8_t byte = memory_.read(state_.address);
    if (last && ScsiPhase(state_.move_phase) == ScsiPhase::message_out) scsi_.set_attention(false);
    regs_[SODL] = byte;
    scsi_.set_initiator_data(byte);
    scsi_.set_initiator_parity_bad(regs_[SCNTL1] & scntl1_even_parity);
    scsi_.acknowledge();
    scsi_.release_acknowledge();
    return byte;
}

// A byte's time: a unit asynchronously; a synchronous byte its period, whole units
// spent as the periods add up to them.
void ScriptEngine::spend_byte_time() {
    if (state_.byte_ns == ScsiBus::asynchronous_byte_ns) {
        state_.credit -= units_per_scsi_byte;
        return;
    }
    state_.ns_carry += state_.byte_ns;
    state_.credit -= state_.ns_carry / ScsiBus::asynchronous_byte_ns;
    state_.ns_carry %= ScsiBus::asynchronous_byte_ns;
}

void ScriptEngine::continue_block_move() {
    const bool inbound = is_input(ScsiPhase(state_.move_phase));
    while (state_.remaining > 0) {
        if (state_.credit <= 0) return;
        if (!wait_for_request()) return;
        state_.waited = 0;
        trace_.bus(scsi_);
        if (uint8_t(scsi_.phase()) != state_.move_phase) {
            chip_.state_.latched_phase = uint8_t(scsi_.phase());
            set_progress(state_.remaining, state_.address);
            return stop_scsi(sstat0_bit::phase_mismatch);
        }
        if (!state_.mode_checked) {
            state_.mode_checked = true;
            if (state_.move_phase <= uint8_t(ScsiPhase::data_in)) {
                if (scsi_.transfer_mode_mismatch(regs_[SXFER])) {
                    set_progress(state_.remaining, state_.address);
                    return stop_scsi(sstat0_bit::gross_error);
                }
                state_.byte_ns = scsi_.data_byte_ns();
            }
        }
        tell_bus_time();
        const bool last = state_.remaining == 1;
        const uint32_t at = state_.address;
        const bool bad_parity = inbound && (regs_[SCNTL0] & scntl0_check_parity) && scsi_.parity_error();
        uint8_t byte = inbound ? receive_byte(last) : send_byte(last);
        trace_.byte(byte);
        const uint32_t left = --state_.remaining, next = ++state_.address;
        spend_byte_time();
        if (inbound) write_memory(at, byte);
        if (stopped_by_own_write(left, next)) return;
        set_progress(left, next);
        if (bad_parity && (regs_[SCNTL0] & scntl0_atn_on_parity)) scsi_.set_attention(true);
        if (bad_parity && (regs_[SXFER] & sxfer_no_halt_on_parity)) state_.parity_seen = true;
        else if (bad_parity) return stop_scsi(sstat0_bit::parity_error);
    }
    trace_.flush_bytes();
    trace_.bus(scsi_);
    if (state_.parity_seen) return stop_scsi(sstat0_bit::parity_error);
    finish();
}

} // namespace zintu::sim
