/*
 * Turns a stop report into the record a host receives: host_stop_of copies the raw values and adds
 * the cause names that stop_cause_list derives from the flags and status bits.
 */
#include "host/host_stop.h"

#include "chip/stop_causes.h"

namespace zintu {

std::vector<std::string> stop_cause_list(const StopReport& stop) {
    std::vector<std::string> causes;
    if (stop.causes.interrupt_instruction) causes.push_back(stop.causes.end_of_scripts ? "end_of_scripts" : "interrupt");
    // A status register names causes only when its own interrupt was raised; host_stop_of still
    // passes on the raw value.
    uint8_t dstat = stop.causes.dma_interrupt ? stop.dstat : 0;
    uint8_t sstat0 = stop.causes.scsi_interrupt ? stop.sstat0 : 0;
    for (const stop_cause::StatusBit& bit : stop_cause::status_bits) {
        if (((bit.scsi ? sstat0 : dstat) & bit.bit) == 0) continue;
        causes.push_back(bit.program_name);
    }
    return causes;
}

HostStop host_stop_of(const StopReport& stop, int number, uint64_t now) {
    HostStop h;
    h.number = number;
    h.time_us = now;
    h.dstat = stop.dstat;
    h.sstat0 = stop.sstat0;
    h.dsps = stop.dsps;
    h.dsp = stop.dsp;
    h.line = stop.line;
    h.vector = stop.vector();
    h.causes = stop_cause_list(stop);
    return h;
}

} // namespace zintu
