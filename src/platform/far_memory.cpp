/*
 * Resolves far pointers through the installed bus, so install_bus must come first.
 */
#include "platform/far_memory.h"

#include "platform/bus.h"

namespace zintu {

uint8_t* far_bytes(FarPtr p, uint32_t size) { return bus().memory_block(p.physical(), size); }

} // namespace zintu
