#pragma once
// Breakpoints planted in the script image: the line's first 8 bytes of code give way to
// the stop instruction and the first 3 characters of its text to "***", and both come
// back exactly when the breakpoint is removed. Eight slots, used in index order.
#include <array>
#include <cstdint>
#include <vector>

#include "listing/loaded_listing.h"

namespace zintu {

struct BreakpointSlot {
    FarPtr code_address;              // where the stop instruction was written
    uint32_t saved_instruction[2]{};  // the 8 bytes that lay there, as two words
    char saved_text[text_patch_chars]{};  // the first characters of the line's text
    uint16_t line = 0;                // 0: the slot is free
};

constexpr int breakpoint_slot_count = 8;

// A one-time stop (run to the cursor, step over a CALL): the stop instruction at one
// code address for one start, in no slot and without the "***" mark, taken away at the
// stop whatever the stop was. Where a planted breakpoint or END OF SCRIPTS stops the
// chip already, nothing is planted and that stop is the one reported.
struct OneTimeStop {
    FarPtr code_address;              // null: none
    uint32_t saved_instruction[2]{};  // what lay there
};

struct BreakpointState {
    std::array<BreakpointSlot, breakpoint_slot_count> breakpoint_slots{};
    OneTimeStop one_time_stop;
};

extern BreakpointState breakpoints;

// Sets a breakpoint on a line that has none, removes the one it has, or does nothing:
// for a line before start_line, a line without code (or outside the listing), and a
// line whose code address another line's breakpoint holds already (a label and the
// instruction it labels). 1 when a breakpoint should be set but all 8 slots are
// taken, else 0. The first toggle after a load first frees every slot without
// writing anything back: the load rebuilt the image and the texts.
uint16_t toggle_breakpoint(uint16_t line);

// Whether a breakpoint of this listing is planted at the code address, and on which
// line (0 for none): what the stop analysis asks before it toggles one off, so that a
// stop on an interrupt instruction nobody planted never plants one.
bool breakpoint_planted_at(FarPtr code_address);
uint16_t breakpoint_line_at(FarPtr code_address);

// Whether the slots count: not from a load until the first toggle after it.
bool breakpoint_slots_live();
// The physical code addresses of the breakpoints planted now, and their lines.
std::vector<uint32_t> planted_breakpoint_addresses();
std::vector<uint16_t> planted_breakpoint_lines();
// Removes every breakpoint on another line and plants one on each of these lines that
// has none.
void plant_just(const std::vector<uint16_t>& lines);

// Plants the one-time stop at a code address (after taking away one still planted);
// false, with nothing planted, when the code there cannot be patched.
bool set_one_time_stop(FarPtr code_address);
// Puts back what the one-time stop covered; nothing when none is planted.
void clear_one_time_stop();
// Whether the one-time stop is planted at this physical address.
bool one_time_stop_at(uint32_t physical);

} // namespace zintu
