// JUMP, CALL, RETURN and INT: the forms the fetch loop does not run at once (an INT, a
// wait for a valid phase).
#include "sim/engine/script_engine_transfer.h"

namespace zintu::sim {

using namespace siop_offset;

void ScriptEngine::execute_transfer(const DecodedInstruction& d) {
    state_.w1 = d.w1;
    state_.w2 = d.w2;
    continue_transfer();
}

// The condition is tested once the target asks for a byte, when the instruction wants
// a valid phase; until then it waits as Step::wait_phase.
void ScriptEngine::continue_transfer() {
    const uint32_t w1 = state_.w1;
    if ((w1 & instruction_bit::wait_valid_phase) && !chip_.target_mode() && !scsi_.requesting()) {
        state_.step = Step::wait_phase;
        wait_for_request();
        return;
    }
    state_.step = Step::fetch;
    // Relative to DSP as it is now, past the instruction.
    const DecodedInstruction d = decode_instruction(get_le32(regs_ + DSP) - 8, w1, state_.w2, 0);
    if (d.opcode != transfer_opcode::interrupt) {
        put_le32(regs_ + DSP, take_transfer(d));
        return finish();
    }
    bool holds = condition_holds(d);
    if (coverage_ != nullptr && (d.compared != 0 || d.compare_phase)) coverage_->transfer(d.address, holds);
    if (!holds) {
        trace_.not_taken();
        return finish();
    }
    finish(dstat_bit::interrupt_instruction);
}

} // namespace zintu::sim
