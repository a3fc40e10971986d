#pragma once
// A stop as a host is told of it (host/host.h), from the run core's report: the causes
// by the names host programs use (the status bits' `program_name`, chip/stop_causes.h:
// "phase_mismatch", "parity"), after "interrupt" (the script's own interrupt
// instruction) or "end_of_scripts" (the one that ends every script).
#include <cstdint>
#include <string>
#include <vector>

#include "debug/stop_report.h"
#include "host/host.h"

namespace zintu {

std::vector<std::string> stop_cause_list(const StopReport& stop);

// The stop, the `number`th of the run, at `now` microseconds of the chip's time.
HostStop host_stop_of(const StopReport& stop, int number, uint64_t now);

} // namespace zintu
