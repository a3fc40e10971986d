/*
 * Toggles breakpoints by writing an eight-byte stop pattern over a line's script code and starring
 * its listing text, with the overwritten bytes and characters kept in one of eight slots for the
 * way back. A slot whose line is 0 is free. The search gives the cursor back unchanged and the
 * phase display draws nothing.
 */
#include "debug/seam_standins.h"

#include <cstring>

#include "listing/loaded_listing.h"

namespace zintu {

namespace {

struct StandinSlot {
    FarPtr code_address;
    uint8_t saved_bytes[8];
    char saved_text[3];
    uint16_t line = 0;
};
StandinSlot standin_slots[8];

char* text_of(uint16_t line) { return const_cast<char*>(line_text(line)); }

} // namespace

uint16_t toggle_breakpoint(uint16_t line) {
    if (listing.no_breakpoints_yet) {
        for (StandinSlot& s : standin_slots) s.line = 0;
        listing.no_breakpoints_yet = 0;
    }
    if (line < listing.start_line) return 0;
    FarPtr at = listing.line_code_addr[line];
    for (StandinSlot& s : standin_slots) {
        // A second line sharing a planted address is refused, since its slot would save the stop
        // pattern as the original code: with 12 planted, 13 at the same address changes nothing.
        if (s.line != 0 && s.line != line && s.code_address == at) return 0;
        if (s.line == line) {
            s.line = 0;
            std::memcpy(far_bytes(at, 8), s.saved_bytes, 8);
            char* t = text_of(line);
            for (int k = 0; k < 3 && t[k] != '\0'; ++k) t[k] = s.saved_text[k];
            return 0;
        }
    }
    for (StandinSlot& s : standin_slots) {
        if (s.line != 0) continue;
        s.line = line;
        s.code_address = at;
        uint8_t* bytes = far_bytes(at, 8);
        std::memcpy(s.saved_bytes, bytes, 8);
        const uint8_t stop[8] = {0x00, 0x00, 0x08, 0x98, 0xFF, 0xFF, 0xFF, 0xFF};
        std::memcpy(bytes, stop, 8);
        char* t = text_of(line);
        for (int k = 0; k < 3 && t[k] != '\0'; ++k) {
            s.saved_text[k] = t[k];
            t[k] = '*';
        }
        return 0;
    }
    // Reached only when no slot is free.
    return 1;
}

bool breakpoint_planted_at(FarPtr code_address) {
    if (listing.no_breakpoints_yet) return false;
    for (const StandinSlot& s : standin_slots)
        if (s.line != 0 && s.code_address == code_address) return true;
    return false;
}

uint16_t search_listing(uint16_t cursor) { return cursor; }

void show_bus_phase(WindowHandle) {}

} // namespace zintu
