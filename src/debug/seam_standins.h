#pragma once
// Temporary stand-ins for services other branches deliver (breakpoints, listing
// search, phase line, listing lookup, memory window); removed when those land.
#include <cstdint>

#include "platform/far_memory.h"
#include "screen/window.h"

namespace zintu {

uint16_t toggle_breakpoint(uint16_t line);
bool breakpoint_planted_at(FarPtr code_address);
uint16_t search_listing(uint16_t cursor);
void show_bus_phase(WindowHandle window);

} // namespace zintu
