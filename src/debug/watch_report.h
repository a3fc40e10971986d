#pragma once
// The code window's report of a stop on watched memory: a box naming the address, the
// byte it held and the byte the script wrote, and the listing line that wrote it.
#include <cstdint>
#include <string>

#include "platform/write_watch.h"

namespace zintu {

// The listing line of the instruction at a code address: of a label and the
// instruction after it, which share the address, the instruction's line. 0 for none.
uint16_t instruction_line_at(uint32_t address);

// "Watched memory written at 00040000:\nbyte 00 became 5a\nby line 36: MOVE MEMORY ...".
std::string watch_hit_text(const WatchHit& hit);
void report_watch_hit(const WatchHit& hit);

} // namespace zintu
