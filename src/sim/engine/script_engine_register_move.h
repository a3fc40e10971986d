#pragma once
// Register moves: 101 register := SFBR op data, 110 SFBR := register op data, 111
// register := register op data. One body serves the fetch loop (plain registers) and
// registers with the program's semantics (a read that clears, a write that acts).
#include "sim/engine/script_engine.h"
#include "sim/engine/siop.h"

namespace zintu::sim {

// The operators: 000 data, 001 shift left, 010 or, 011 exclusive or, 100 and, 101 shift
// right, 110 add, 111 add with carry.
inline uint8_t register_operation(uint8_t op, uint8_t source, uint8_t data, bool& carry) {
    unsigned result;
    switch (op & 7) {
    case 0: return data;
    case 1: carry = source & 0x80; return uint8_t(source << 1);
    case 2: return source | data;
    case 3: return source ^ data;
    case 4: return source & data;
    case 5: carry = source & 1; return uint8_t(source >> 1);
    case 6: result = unsigned(source) + data; break;
    default: result = unsigned(source) + data + (carry ? 1 : 0); break;
    }
    carry = result > 0xFF;
    return uint8_t(result);
}

inline uint8_t ScriptEngine::read_register(uint8_t offset) {
    offset &= 0x3F;
    return plain_register(offset) ? regs_[offset] : chip_.read(offset);
}

inline void ScriptEngine::write_register(uint8_t offset, uint8_t value) {
    offset &= 0x3F;
    if (plain_register(offset)) regs_[offset] = value;
    else chip_.write(offset, value);
}

// The one body: the fetch loop's form knows its registers are plain and its operator;
// the other reads and writes with the program's semantics.
template <bool registers_plain>
inline void ScriptEngine::move_register(const DecodedInstruction& d, uint8_t op) {
    uint8_t source = registers_plain ? regs_[d.source] : read_register(d.source);
    uint8_t result = register_operation(op, source, d.data, state_.carry);
    if (registers_plain) regs_[d.destination] = result;
    else write_register(d.destination, result);
    trace_.register_set(d.destination, result);
}

template <uint8_t op>
inline uint32_t ScriptEngine::move_plain_register(const DecodedInstruction& d) {
    move_register<true>(d, op);
    return d.next;
}

} // namespace zintu::sim
