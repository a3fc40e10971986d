#pragma once
// The target side of the simulated SCSI bus. Targets have no time of their own: every
// call returns with the target's lines already in their new state, and the initiator
// (the chip's script engine) decides how long anything takes. A target that wants the
// bus back later (a reselection) names the time; the bus starts the reselection when
// its time has come and the bus is free, and reads the time from the bus it is on.
#include <cstdint>
#include <limits>

#include "sim/scsi/scsi_bus.h"

namespace zintu::sim {

class ScsiTarget {
public:
    static constexpr uint64_t never = std::numeric_limits<uint64_t>::max();

    virtual ~ScsiTarget() = default;
    virtual void reset() = 0;                    // power-up and SCSI RST: off the bus, state cleared
    // Won selection by the initiator whose ID bit is `initiator` (the one it reselects
    // later); asserts BSY and REQ for its first phase.
    virtual void selected(bool attention, uint8_t initiator) = 0;
    virtual bool busy() const = 0;               // BSY held (connected)
    virtual bool requesting() const = 0;         // REQ: a byte is offered (in phases) or wanted (out phases)
    virtual ScsiPhase phase() const = 0;         // MSG C/D I/O it drives
    virtual uint8_t data() const = 0;            // the byte it drives in an in phase while REQ
    // The initiator asserts ACK: out phases take the byte (seen with a parity error when
    // `bad_parity`), REQ drops.
    virtual void acknowledge(uint8_t initiator_byte, bool bad_parity) = 0;
    virtual void release_acknowledge() = 0;      // ACK released: next REQ, next phase, or bus free
    virtual void set_attention(bool asserted) = 0;  // ATN: go to MESSAGE OUT at the next phase change

    // Put on a bus at an ID (the bus's time is what the target reads as now).
    virtual void attached(ScsiBus& /*bus*/, uint8_t /*id*/) {}
    // A selection of this target begins: false when it does not answer it.
    virtual bool answers_selection() { return true; }
    // A SCSI RST driven by a target (this one or another).
    virtual void reset_by_target() { reset(); }
    // Reselection: when it wants to reselect (never: it does not), the initiator's ID
    // bit it reselects, the initiator's answer (BSY back, MESSAGE IN), and a
    // reselection nobody answered in time (it tries again later).
    virtual uint64_t reselection_due() const { return never; }
    virtual uint8_t reselection_initiator() const { return 0; }
    virtual void reselected() {}
    virtual void reselection_timed_out() {}
    // Data phases run synchronously at this offset (0: asynchronous); whether the
    // initiator's setting is checked against it.
    virtual uint8_t synchronous_offset() const { return 0; }
    // The agreed period, in the SDTR message's 4 ns units (0: asynchronous).
    virtual uint8_t synchronous_period() const { return 0; }
    virtual bool checks_transfer_mode() const { return false; }
    // The byte the target drives now (in an in phase) carries a parity error.
    virtual bool parity_error() const { return false; }
    // The byte of this REQ goes with bad parity, in either direction (for what watches).
    virtual bool parity_fault_on_byte() const { return false; }
    // The target asserts RST: the bus resets itself and everyone on it.
    virtual bool drives_reset() const { return false; }
};

} // namespace zintu::sim
