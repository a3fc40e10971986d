#pragma once
// While the history runs the machine again (going back, searching its past), the trace
// and the bus monitor hear nothing of it; they are given back as they were after.
#include "sim/machine/machine.h"
#include "sim/machine/state_access.h"
#include "sim/scsi/bus_monitor.h"

namespace zintu::sim {

class ReplaySilence {
public:
    explicit ReplaySilence(Machine& machine) : machine_(machine), trace_(StateAccess::trace(machine)) {
        BusMonitor& monitor = machine.scsi_bus().monitor();
        monitor_ = &monitor == &no_bus_monitor() ? nullptr : &monitor;
        machine.siop().set_trace(nullptr);
        coverage_ = machine.siop().engine().coverage();  // a re-run counts nothing twice
        machine.siop().engine().set_coverage(nullptr);
        machine.scsi_bus().set_monitor(nullptr);
    }
    ~ReplaySilence() {
        machine_.siop().set_trace(trace_);
        machine_.siop().engine().set_coverage(coverage_);
        machine_.scsi_bus().set_monitor(monitor_);
    }
    ReplaySilence(const ReplaySilence&) = delete;
    ReplaySilence& operator=(const ReplaySilence&) = delete;

private:
    Machine& machine_;
    ScriptTrace* trace_;
    BusMonitor* monitor_;
    ScriptCoverage* coverage_ = nullptr;
};

} // namespace zintu::sim
