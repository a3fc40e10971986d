/*
 * Turns an instruction's words into a DecodedInstruction and keeps DecodedScript's slots in step
 * with memory. decode_instruction picks the class from the top two bits and passes register moves
 * and transfers to helpers, which may also mark them for the fetch loop to run at once. Words that
 * match no class keep the default kind, illegal. check runs when at() has no current form, and for
 * plain RAM it decodes again only if the slot is unused or the address or a word differs.
 */
#include "sim/engine/script_engine_decode.h"

#include "sim/engine/siop.h"

namespace zintu::sim {

namespace {

// DCMD/DBC, DSP and DSPS: what the fetch writes (and, for DSP, where the next fetch
// goes). A register move on them sees them as the fetch left them.
bool fetch_register(uint8_t offset) {
    using namespace siop_offset;
    return (offset >= DBC && offset < DCMD + 1) || (offset >= DSP && offset < DSPS + 4);
}

void decode_register_move(DecodedInstruction& d) {
    uint8_t offset = uint8_t(d.w1 >> 16 & 0x3F);
    d.source = d.opcode == register_form::from_sfbr ? siop_offset::SFBR : offset;
    d.destination = d.opcode == register_form::to_sfbr ? siop_offset::SFBR : offset;
    d.data = uint8_t(d.w1 >> 8);
    // The enumerators follow the operator order, so field 4 gives move_and; other registers keep
    // none.
    if (plain_register(d.source) && plain_register(d.destination) && !fetch_register(d.source) &&
        !fetch_register(d.destination))
        d.at_once = AtOnce(uint8_t(AtOnce::move_data) + d.field);
}

void decode_transfer(DecodedInstruction& d) {
    // Relative to the next instruction: at 0x100, an offset of 0x00FFFFF8 is -8 and leads back to
    // 0x100.
    d.target = d.w1 & instruction_bit::transfer_relative ? d.next + uint32_t(signed24(d.w2)) : d.w2;
    if (d.opcode != transfer_opcode::interrupt && !(d.w1 & instruction_bit::wait_valid_phase))
        d.at_once = AtOnce::transfer;
    d.data = uint8_t(d.w1);
    // Mask bits that are 1 drop out of the test: mask 0x0F gives compared 0xF0.
    d.compared = d.w1 & instruction_bit::compare_data ? uint8_t(~(d.w1 >> 8)) : 0;
    d.compare_phase = d.w1 & instruction_bit::compare_phase;
    d.if_true = d.w1 & instruction_bit::if_true;
}

} // namespace

DecodedInstruction decode_instruction(uint32_t address, uint32_t w1, uint32_t w2, uint32_t w3) {
    DecodedInstruction d;
    d.address = address;
    d.w1 = w1;
    d.w2 = w2;
    d.next = address + 8;
    d.opcode = opcode_field(w1);
    d.field = phase_field(w1);
    switch (w1 >> 30) {
    case 0: d.kind = InstructionClass::block_move; break;
    case 1:
        if (d.opcode >= register_form::from_sfbr) {
            d.kind = InstructionClass::register_move;
            decode_register_move(d);
        } else {
            d.kind = InstructionClass::scsi_io;
        }
        break;
    case 2:
        if (d.opcode <= transfer_opcode::interrupt) {
            d.kind = InstructionClass::transfer;
            decode_transfer(d);
        }
        break;
    default:
        if (DecodedScript::has_third_word(w1)) {
            d.kind = InstructionClass::memory_move;
            d.w3 = w3;
            d.next = address + 12;
        }
        break;
    }
    return d;
}

const DecodedInstruction& DecodedScript::check(Slot& slot, uint32_t address, BusMasterMemory& memory) {
    // Twelve bytes are asked for even when the instruction has two words, so one that ends exactly
    // at the end of RAM is decoded here each time.
    if (!memory.in_ram(address, 12)) {
        uint32_t w1 = memory.read32(address);
        uint32_t w2 = memory.read32(address + 4);
        uint32_t w3 = has_third_word(w1) ? memory.read32(address + 8) : 0;
        elsewhere_ = decode_instruction(address, w1, w2, w3);
        return elsewhere_;
    }
    const uint8_t* p = memory.ram() + address;
    uint32_t w1 = get_le32(p), w2 = get_le32(p + 4), w3 = has_third_word(w1) ? get_le32(p + 8) : 0;
    DecodedInstruction& d = slot.decoded;
    // A zeroed slot would match address 0 holding zero words, yet its next would be 0 instead of
    // 8, so checked == 0 forces a decode.
    if (slot.checked == 0 || d.address != address || d.w1 != w1 || d.w2 != w2 || d.w3 != w3)
        d = decode_instruction(address, w1, w2, w3);
    slot.checked = generation_;
    return d;
}

} // namespace zintu::sim
