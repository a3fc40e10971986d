#pragma once
// What watches the simulated SCSI bus: a waveform writer, the trace. The bus tells its
// monitor of every change of its lines (the control lines as SBCL shows them, the data
// lines as SBDL shows them, and RST) and of each protocol event, each with the
// simulated time in the script engine's units (about a microsecond each, see
// sim/engine/script_engine.h).
//
// A monitor only listens: it must not call back into the bus or the chip. The bus
// starts with a monitor that does nothing; what is installed stays until replaced.
#include <cstdint>
#include <string>
#include <vector>

#include "sim/scsi/scsi_bus.h"

namespace zintu::sim {

struct BusLines {
    uint8_t control = 0;  // REQ ACK BSY SEL ATN MSG C/D I/O, SBCL's layout
    uint8_t data = 0;     // the data lines, SBDL
    bool reset = false;   // RST
    bool bad_parity = false;  // the byte on the lines goes with bad parity (a fault, or SCNTL1 bit 2)
    bool operator==(const BusLines&) const = default;
};

enum class BusEventKind : uint8_t {
    arbitration,        // `initiator` (the chip, or a target about to reselect) arbitrates
    selection,          // `initiator` selects `target` (`attention`: with ATN)
    selection_timeout,  // nobody answered the selection of `target`; SEL released
    reselection,        // `target` reselects `initiator`
    phase,              // `target` asserts `phase`
    transfer,           // the bytes of one `phase` as it ends (`inbound`: to the initiator)
    message,            // one whole message in `bytes`, named in `text` (`inbound` as above)
    disconnect,         // `target` leaves the bus after a DISCONNECT message
    bus_free,           // nobody holds BSY any more
    bus_reset,          // RST; `target` is the ID driving it, -1 for the chip
    fault,              // a scheduled fault applied on `target`, `text` says which
};

struct BusEvent {
    BusEventKind kind = BusEventKind::bus_free;
    int initiator = -1;  // SCSI IDs, -1 where none applies
    int target = -1;
    ScsiPhase phase = ScsiPhase::data_out;
    bool attention = false;
    bool inbound = false;
    std::vector<uint8_t> bytes;
    std::string text;
};

class BusMonitor {
public:
    virtual ~BusMonitor() = default;
    virtual void lines_changed(uint64_t /*time*/, const BusLines& /*lines*/) {}
    virtual void event(uint64_t /*time*/, const BusEvent& /*event*/) {}
};

// The monitor that does nothing, the bus's own default.
BusMonitor& no_bus_monitor();

// "COMMAND COMPLETE", "IDENTIFY LUN 0 (disconnect allowed)", "SDTR period 25 offset 8",
// "SIMPLE QUEUE TAG 3", "MESSAGE 0x35": a message by its name.
std::string message_name(const std::vector<uint8_t>& message);
// Whether these bytes are a whole message: one byte, IDENTIFY, a two-byte message
// (0x20-0x2F) or an extended message with the length its second byte gives.
bool message_complete(const std::vector<uint8_t>& message);

} // namespace zintu::sim
