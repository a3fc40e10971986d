#pragma once
// The memory window: 128 bytes of PC memory at a time as hexadecimal and characters,
// with a byte marker, paging inside one segment, poke and fill. Memory is read and
// written only through mem_read_byte and mem_write_byte, one byte at a time.
#include <cstdint>

#include "platform/far_memory.h"

namespace zintu {

// What the memory window remembers between openings.
struct MemoryWindowState {
    char dump_address_text[10] = "D000:0000";  // the start address last typed
    uint16_t fill_value = 0x11;                // first value of the last fill
    uint16_t fill_step = 0x11;                 // added from one fill value to the next
};

extern MemoryWindowState memory_window;

// Asks for a segment:offset and opens the memory window there as "Memory Dump". A text
// without both numbers says so and opens nothing.
void ask_dump_address();

// The memory window's O: who wrote the marked byte. What it does is the debugger's (it
// may take the whole machine back to that write); the window then draws its page again.
// Installed once, when the program's globals are made; without one, O does nothing.
using ByteQuestion = void (*)(uint32_t physical);
bool install_who_wrote(ByteQuestion question);

// Opens the memory window on address with this title and runs its keys until Esc.
// When the window cannot be opened it returns at once, having touched no memory.
void open_memory_window(FarPtr address, const char* title);

} // namespace zintu
