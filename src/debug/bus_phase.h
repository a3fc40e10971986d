#pragma once
// The line under the listing: the SCSI bus phase and ATN, as SBCL read last.
#include <cstdint>
#include <string>

#include "screen/window.h"

namespace zintu {

// Writes the phase into row 0 of the window (the code window's 20-column phase
// line) in the window's own attribute; the chip is not read.
void show_bus_phase(WindowHandle window);
// The same in words, from an SBCL value: "MSG OUT PHASE w/ATN", "SCSI BUS FREE".
std::string bus_phase_text(uint8_t sbcl);

} // namespace zintu
