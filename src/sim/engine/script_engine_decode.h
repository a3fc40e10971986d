#pragma once
// Script instructions decoded once: the class of an instruction and the fields its
// execution needs, kept per script address so that a loop decodes each word once.
//
// A decoded form carries the words it was decoded from, and a fetch uses it only while
// memory still holds those words. So whatever writes memory (the chip's own moves, the
// program through the primitives, or through a pointer to its own memory), the next
// fetch there decodes the new words: a script that rewrites itself runs exactly as if
// nothing were kept.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>

#include "platform/little_endian.h"
#include "sim/engine/bus_master_memory.h"

namespace zintu::sim {

// The instruction classes, by the top bits of the first word.
enum class InstructionClass : uint8_t {
    block_move,     // 00
    scsi_io,        // 01, opcodes 000-100: SELECT, WAIT DISCONNECT, WAIT RESELECT, SET, CLEAR
    register_move,  // 01, opcodes 101-111
    transfer,       // 10, opcodes 000-011: JUMP, CALL, RETURN, INT
    memory_move,    // 11, DCMD 0xC0
    illegal,        // everything else
};

namespace instruction_bit {
constexpr uint32_t bit(int n) { return uint32_t(1) << n; }
// Block moves.
constexpr uint32_t indirect = bit(29), table_indirect = bit(28), when = bit(27);
// SELECT.
constexpr uint32_t select_from_table = bit(25), select_atn = bit(24), io_relative = bit(26);
// SET / CLEAR.
constexpr uint32_t atn = bit(3), ack = bit(6), target = bit(9);
// Transfers of control.
constexpr uint32_t transfer_relative = bit(23), if_true = bit(19), compare_data = bit(18), compare_phase = bit(17),
                   wait_valid_phase = bit(16);
} // namespace instruction_bit

constexpr uint32_t count_field(uint32_t w1) { return w1 & 0xFFFFFF; }
constexpr uint8_t phase_field(uint32_t w1) { return uint8_t(w1 >> 24 & 7); }
constexpr uint8_t opcode_field(uint32_t w1) { return uint8_t(w1 >> 27 & 7); }
constexpr int32_t signed24(uint32_t v) { return int32_t(v << 8) >> 8; }

namespace transfer_opcode {
constexpr uint8_t jump = 0, call = 1, return_ = 2, interrupt = 3;
}
namespace register_form {
constexpr uint8_t from_sfbr = 5, to_sfbr = 6, read_modify_write = 7;
}

// How the fetch loop runs an instruction at once, without waiting or stopping: a
// register move on plain registers (by its operator), a JUMP, CALL or RETURN that waits
// for no phase. `none`: its class runs it.
enum class AtOnce : uint8_t {
    none,
    move_data, move_shift_left, move_or, move_xor, move_and, move_shift_right, move_add, move_add_with_carry,
    transfer,
};

struct DecodedInstruction {
    uint32_t address = 0xFFFFFFFF;  // where it was fetched
    uint32_t w1 = 0, w2 = 0, w3 = 0;  // its words; w3 only for a memory move
    uint32_t next = 0;              // the address past it: DSP after the fetch
    uint32_t target = 0;            // a JUMP or CALL taken: where it goes, relative resolved
    InstructionClass kind = InstructionClass::illegal;
    uint8_t opcode = 0;             // bits 29-27
    uint8_t field = 0;              // bits 26-24: the phase, or a register move's operator
    // Register moves: the register read, the register written, the data byte.
    // Transfers: the data compared with SFBR and the bits compared (none: no data test).
    uint8_t source = 0, destination = 0, data = 0, compared = 0;
    bool compare_phase = false;     // transfers: the phase is tested
    bool if_true = false;           // transfers: the transfer happens when the test holds
    AtOnce at_once = AtOnce::none;
};

DecodedInstruction decode_instruction(uint32_t address, uint32_t w1, uint32_t w2, uint32_t w3);

// The decoded forms of the instructions a script has fetched, one slot per address
// (direct-mapped: addresses that share a slot take turns). A form is used as it stands
// while nothing may have written memory since it was last compared with it; after
// that, its next use compares its words with memory again, and decodes anew when they
// differ.
class DecodedScript {
public:
    static constexpr uint32_t slots = 1u << 14;  // the whole 64 KiB script image, word by word

    DecodedScript() : slots_(static_cast<Slot*>(std::calloc(slots, sizeof(Slot)))) {
        if (slots_ == nullptr) throw std::bad_alloc();
    }

    // Memory may have changed anywhere (the program ran between two slices, the chip
    // wrote): every form is compared with memory at its next use.
    void memory_may_have_changed() { ++generation_; }

    // The instruction at `address` as memory holds it now.
    const DecodedInstruction& at(uint32_t address, BusMasterMemory& memory) {
        Slot& slot = slots_[address >> 2 & (slots - 1)];
        if (slot.decoded.address == address && slot.checked == generation_) [[likely]]
            return slot.decoded;
        return check(slot, address, memory);
    }

    static constexpr bool has_third_word(uint32_t w1) { return (w1 >> 24) == 0xC0; }

private:
    // Zeroed memory is a slot never used (`checked` 0): the table costs no page until a
    // script's fetches reach it.
    struct Slot {
        uint64_t checked;  // the generation it was last compared with memory in
        DecodedInstruction decoded;
    };
    struct Free {
        void operator()(Slot* p) const { std::free(p); }
    };

    const DecodedInstruction& check(Slot& slot, uint32_t address, BusMasterMemory& memory);

    std::unique_ptr<Slot[], Free> slots_;
    uint64_t generation_ = 1;
    DecodedInstruction elsewhere_;  // an instruction fetched outside plain RAM, decoded each time
};

} // namespace zintu::sim
