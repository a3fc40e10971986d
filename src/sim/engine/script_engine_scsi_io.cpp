// SCSI I/O instructions: SELECT, WAIT DISCONNECT, WAIT RESELECT, SET and CLEAR.
#include <algorithm>

#include "sim/engine/script_engine.h"
#include "sim/engine/siop.h"

namespace zintu::sim {

using namespace siop_offset;

namespace {
constexpr uint8_t scntl0_target_mode = 0x01;
namespace io_opcode {
constexpr uint8_t select = 0, wait_disconnect = 1, wait_reselect = 2, set = 3, clear = 4;
}
} // namespace

// Both words are kept in state_ because SELECT and WAIT RESELECT can go on in a later slice, where
// the alternative address in w2 and the flag bits in w1 are still needed.
void ScriptEngine::execute_scsi_io(const DecodedInstruction& d) {
    state_.w1 = d.w1;
    state_.w2 = d.w2;
    switch (d.opcode) {
    case io_opcode::select: execute_select(d); break;
    case io_opcode::wait_disconnect:
        state_.step = Step::wait_disconnect;
        continue_wait_disconnect();
        break;
    case io_opcode::wait_reselect:
        state_.step = Step::wait_reselect;
        continue_wait_reselect();
        break;
    case io_opcode::set: execute_set_clear(d.w1, true); break;
    case io_opcode::clear: execute_set_clear(d.w1, false); break;
    }
}

void ScriptEngine::execute_select(const DecodedInstruction& d) {
    uint32_t id_word = d.w1;
    if (d.w1 & instruction_bit::select_from_table) {
        uint32_t entry = table_address(d.w1);
        id_word = memory_.read32(entry);
        trace_.id_word(entry, id_word);
    }
    // Bits 23-16 of the word hold the ID: 0x00040000 puts 0x04 in SDID.
    regs_[SDID] = uint8_t(id_word >> 16);
    if (chip_.target_mode()) {  // reselecting an initiator: there is none
        state_.step = Step::select_timeout;
        return;
    }
    state_.step = Step::arbitrate;
    try_select();
}

// Selects at once if the bus is free. While it is busy the step stays arbitrate, and a reselection
// meant for this chip is looked for first, so that it is answered instead of waited out.
void ScriptEngine::try_select() {
    tell_bus_time();
    if (chip_.reselection_for_chip()) return answer_reselection_and_jump();  // the target won the bus
    if (scsi_.connected() || scsi_.reselecting()) {  // arbitration waits for a free bus
        wait_rest_of_slice();
        return;
    }
    // continue_select_timeout subtracts waited from the timeout, so the count has to start at zero
    // here.
    state_.waited = 0;
    chip_.set_connected(false);
    bool attention = state_.w1 & instruction_bit::select_atn;
    if (scsi_.select(regs_[SDID], regs_[SCID], attention)) {
        chip_.set_connected(true);
        trace_.bus(scsi_);
        finish();
        return;
    }
    // Nothing answered, but the failure is reported only after the timeout's units have been
    // spent.
    state_.step = Step::select_timeout;
}

void ScriptEngine::continue_select_timeout() {
    // The min keeps the unsigned subtraction from wrapping. Were the timeout 1000 units and each
    // slice's credit 300, three slices would bring waited to 900 and the fourth would pay the last
    // 100, keeping 200.
    uint64_t left = selection_timeout_units - std::min<uint64_t>(state_.waited, selection_timeout_units);
    if (uint64_t(state_.credit) < left) {
        state_.waited += uint64_t(state_.credit);
        state_.credit = 0;
        return;
    }
    state_.credit -= int64_t(left);
    tell_bus_time();  // the timeout is stamped at its own moment
    stop_scsi(sstat0_bit::selection_timeout);  // the stop gives the selection up
}

// SELECT lost to a reselection: the chip answers it and goes to the alternative
// address, as SIGP sends WAIT RESELECT to its own.
void ScriptEngine::answer_reselection_and_jump() {
    state_.waited = 0;
    chip_.answer_reselection();
    uint32_t dsp = chip_.reg32(DSP);
    // DSP already points past this instruction, so a relative address counts from there: DSP 0x108
    // with offset 0x00FFFFF8 gives 0x100.
    uint32_t to = state_.w1 & instruction_bit::io_relative ? dsp + uint32_t(signed24(state_.w2)) : state_.w2;
    chip_.set_reg32(DSP, to);
    trace_.bus(scsi_);
    finish();
}

void ScriptEngine::continue_wait_disconnect() {
    tell_bus_time();
    if (chip_.target_mode() || !scsi_.connected()) {
        chip_.set_connected(false);
        trace_.bus(scsi_);
        finish();
        return;
    }
    wait_rest_of_slice();
}

// SIGP is tested first and so wins over a reselection that is also pending. In the later test the
// connection already made comes before answer_reselection, so a reselection answered earlier is
// not answered again.
void ScriptEngine::continue_wait_reselect() {
    if (chip_.state_.sigp) {
        uint32_t dsp = chip_.reg32(DSP);
        uint32_t to = state_.w1 & instruction_bit::io_relative ? dsp + uint32_t(signed24(state_.w2)) : state_.w2;
        chip_.set_reg32(DSP, to);
        trace_.sigp(to);
        finish();
        return;
    }
    tell_bus_time();
    // Reselected already (while a SELECT lost), or now.
    if ((chip_.connected() && scsi_.reselected_connection()) || chip_.answer_reselection()) {
        state_.waited = 0;
        trace_.bus(scsi_);
        finish();
        return;
    }
    wait_rest_of_slice();
}

// The bits are tested independently, so one instruction can change ATN, ACK and target mode
// together.
void ScriptEngine::execute_set_clear(uint32_t w1, bool set) {
    tell_bus_time();
    if (w1 & instruction_bit::atn) scsi_.set_attention(set);
    if (w1 & instruction_bit::ack) {
        // The ack_held tests make a repeated SET or CLEAR harmless to the handshake. CLEAR
        // releases the acknowledge that receive_byte leaves held after the last byte of a MESSAGE
        // IN.
        if (set && !scsi_.ack_held()) scsi_.acknowledge();
        if (!set && scsi_.ack_held()) scsi_.release_acknowledge();
    }
    if (w1 & instruction_bit::target) {
        if (set) regs_[SCNTL0] |= scntl0_target_mode;
        else regs_[SCNTL0] &= uint8_t(~scntl0_target_mode);
    }
    trace_.bus(scsi_);
    finish();
}

} // namespace zintu::sim
