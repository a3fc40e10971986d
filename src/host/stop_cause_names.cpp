#include "host/stop_cause_names.h"

#include "chip/stop_causes.h"

namespace zintu {

const std::vector<StopCauseName> stop_cause_names = {
    {"phase-mismatch", "phase_mismatch", true, 0x80},
    {"selection-timeout", "selection_timeout", true, 0x20},
    {"reselected", "reselected", true, 0x10},
    {"gross-error", "gross_error", true, 0x08},
    {"unexpected-disconnect", "unexpected_disconnect", true, 0x04},
    {"scsi-reset", "scsi_reset", true, 0x02},
    {"parity-error", "parity", true, 0x01},
    {"aborted", "aborted", false, 0x10},
    {"single-step", "single_step", false, 0x08},
    {"watchdog", "watchdog", false, 0x02},
    {"illegal-instruction", "illegal", false, 0x01},
};

std::vector<std::string> stop_cause_list(uint8_t dstat, uint8_t sstat0, bool end_of_scripts) {
    std::vector<std::string> causes;
    if (dstat & stop_cause::dstat_interrupt_instruction) causes.push_back(end_of_scripts ? "end_of_scripts" : "interrupt");
    for (const StopCauseName& c : stop_cause_names)
        if ((c.scsi ? sstat0 : dstat) & c.bit) causes.push_back(c.host_name);
    return causes;
}

} // namespace zintu
