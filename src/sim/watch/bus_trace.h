#pragma once
// The bus's side of the chip's trace: every protocol event the bus tells its monitor,
// one indented line each with the simulated time it happened at (the engine's units,
// about microseconds), written beside the engine's own lines:
//
//             t=1200 reselection: ID 0 reselects ID 7
//             t=1201 MSG_IN from ID 0: IDENTIFY LUN 0
//             t=1290 DATA_IN from ID 0: 2048 bytes: 00 01 02 ... (16 shown)
//
// Line changes (REQ and ACK of every byte) are left to a waveform; the trace keeps to
// what a script engineer reads. The machine installs it with a bus description only,
// so a trace without one stays as it always was.
#include <string>

#include "sim/scsi/bus_monitor.h"

namespace zintu::sim {

class ScriptTrace;

class BusTrace final : public BusMonitor {
public:
    explicit BusTrace(ScriptTrace& trace) : trace_(trace) {}
    void event(uint64_t time, const BusEvent& event) override;

    // The line for an event, without the indent and time.
    static std::string describe(const BusEvent& event);

private:
    ScriptTrace& trace_;
};

} // namespace zintu::sim
