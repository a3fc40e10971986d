#pragma once
// JUMP, CALL and RETURN as the fetch loop runs them when they need not wait: the
// condition, and where a taken one goes. INT and the wait for a valid phase are in
// script_engine_transfer.cpp.
#include "platform/little_endian.h"
#include "sim/engine/script_coverage.h"
#include "sim/engine/script_engine.h"
#include "sim/engine/siop.h"

namespace zintu::sim {

// The condition against SFBR and the phase the bus shows: true when the transfer
// happens. No compare bit means the condition is true.
inline bool ScriptEngine::condition_holds(const DecodedInstruction& d) const {
    bool holds = ((regs_[siop_offset::SFBR] ^ d.data) & d.compared) == 0 &&
                 (!d.compare_phase || uint8_t(scsi_.phase()) == d.field);
    return holds == d.if_true;
}

// A JUMP, CALL or RETURN whose condition is tested now: where DSP goes (the caller
// puts it there). CALL keeps its return address in TEMP.
inline uint32_t ScriptEngine::take_transfer(const DecodedInstruction& d) {
    bool holds = condition_holds(d);
    if (coverage_ != nullptr && (d.compared != 0 || d.compare_phase)) coverage_->transfer(d.address, holds);
    if (!holds) {
        trace_.not_taken();
        return d.next;
    }
    uint32_t to = d.target;
    if (d.opcode == transfer_opcode::call) put_le32(regs_ + siop_offset::TEMP, d.next);
    else if (d.opcode == transfer_opcode::return_) to = get_le32(regs_ + siop_offset::TEMP);
    trace_.transferred(to);
    return to;
}

} // namespace zintu::sim
