#pragma once
// The script language's words for what the engine does, for its trace and for whoever
// shows an instruction (sim/engine/script_engine_trace.h, sim/watch/bus_trace.cpp).
#include <cstdint>
#include <string>

namespace zintu::sim {

// "DATA_OUT", "DATA_IN", "CMD", "STATUS", "RES4", "RES5", "MSG_OUT", "MSG_IN".
const char* phase_name(uint8_t phase);
// The register at an offset of the block, a byte of a wide one numbered: "SFBR",
// "SRTCHA2", "DSP3"; "RES35" for a gap.
std::string register_name(uint8_t offset);
// One instruction in the script language's words: "MOVE 1 WHEN MSG_OUT from
// 0x00020400", "JUMP 0x000200c4 IF NOT DATA 0x00", "INT 0x00000001". The third word
// is used by a memory move only.
std::string describe_instruction(uint32_t w1, uint32_t w2, uint32_t w3 = 0);

} // namespace zintu::sim
