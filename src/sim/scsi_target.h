#pragma once
// The target side of the simulated SCSI bus. Targets have no time of their own: every
// call returns with the target's lines already in their new state, and the initiator
// (the chip's script engine) decides how long anything takes.
#include <cstdint>

#include "sim/scsi_bus.h"

namespace zintu::sim {

class ScsiTarget {
public:
    virtual ~ScsiTarget() = default;
    virtual void reset() = 0;                    // power-up and SCSI RST: off the bus, state cleared
    virtual void selected(bool attention) = 0;   // won selection; asserts BSY and REQ for its first phase
    virtual bool busy() const = 0;               // BSY held (connected)
    virtual bool requesting() const = 0;         // REQ: a byte is offered (in phases) or wanted (out phases)
    virtual ScsiPhase phase() const = 0;         // MSG C/D I/O it drives
    virtual uint8_t data() const = 0;            // the byte it drives in an in phase while REQ
    virtual void acknowledge(uint8_t initiator_byte) = 0;  // initiator asserts ACK: out phases take the byte, REQ drops
    virtual void release_acknowledge() = 0;      // ACK released: next REQ, next phase, or bus free
    virtual void set_attention(bool asserted) = 0;  // ATN: go to MESSAGE OUT at the next phase change
};

} // namespace zintu::sim
