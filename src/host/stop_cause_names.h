#pragma once
// The causes of a chip stop by name, with the register bit each stands for: the names
// the [[host]] rules' on_stop takes ("phase-mismatch") and those a host program sees
// in stop.causes ("phase_mismatch").
#include <cstdint>
#include <string>
#include <vector>

namespace zintu {

struct StopCauseName {
    const char* name;       // in a rule
    const char* host_name;  // in a host program
    bool scsi;              // SSTAT0 bit, else DSTAT bit
    uint8_t bit;
};
extern const std::vector<StopCauseName> stop_cause_names;

// Every cause of a stop, in the table's order after "interrupt" (the script's own
// interrupt instruction) or "end_of_scripts" (the one that ends every script).
std::vector<std::string> stop_cause_list(uint8_t dstat, uint8_t sstat0, bool end_of_scripts);

} // namespace zintu
