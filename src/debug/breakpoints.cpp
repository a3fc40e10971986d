#include "debug/breakpoints.h"

#include <algorithm>
#include <cstdio>

#include "memory/memory_watches.h"
#include "platform/program_owner.h"
#include "screen/video.h"
#include "screen/window.h"
#include "ui/colors.h"

namespace zintu {

ZINTU_PROGRAM_OWNER(BreakpointState, breakpoints);

namespace {

constexpr char mark[text_patch_chars] = {'*', '*', '*'};

// The slots, unless a load has made every one of them stale.
bool slots_are_live() { return listing.no_breakpoints_yet == 0; }

void free_all_slots() {
    for (BreakpointSlot& slot : breakpoints.breakpoint_slots) slot = BreakpointSlot{};
}

void remove(BreakpointSlot& slot) {
    write_code_words(slot.code_address, slot.saved_instruction);
    write_text_head(slot.line, slot.saved_text, text_patch_chars);
    slot = BreakpointSlot{};
}

// Saves what lies at the line's code and text and plants the stop instruction and the
// mark; false, and nothing written, when the code cannot be patched.
bool plant(BreakpointSlot& slot, uint16_t line, FarPtr at) {
    BreakpointSlot planted;
    if (!read_code_words(at, planted.saved_instruction)) return false;
    read_text_head(line, planted.saved_text);
    planted.code_address = at;
    planted.line = line;
    write_code_words(at, stop_instruction);
    write_text_head(line, mark, text_patch_chars);
    slot = planted;
    return true;
}

BreakpointSlot* free_slot() {
    for (BreakpointSlot& slot : breakpoints.breakpoint_slots)
        if (slot.line == 0) return &slot;
    return nullptr;
}

} // namespace

uint16_t toggle_breakpoint(uint16_t line) {
    if (!slots_are_live()) {
        free_all_slots();
        listing.no_breakpoints_yet = 0;
    }
    if (line < listing.start_line) return 0;
    FarPtr at = line_code_address(line);
    if (at.is_null()) return 0;
    for (BreakpointSlot& slot : breakpoints.breakpoint_slots) {
        if (slot.line != 0 && slot.line != line && slot.code_address == at) return 0;
        if (slot.line == line) {
            remove(slot);
            return 0;
        }
    }
    BreakpointSlot* slot = free_slot();
    if (slot == nullptr) return 1;
    plant(*slot, line, at);
    return 0;
}

uint16_t breakpoint_line_at(FarPtr code_address) {
    if (!slots_are_live() || code_address.is_null()) return 0;
    for (const BreakpointSlot& slot : breakpoints.breakpoint_slots)
        if (slot.line != 0 && slot.code_address == code_address) return slot.line;
    return 0;
}

bool breakpoint_planted_at(FarPtr code_address) { return breakpoint_line_at(code_address) != 0; }

namespace {

// Watched memory follows the breakpoints, one range a row, in the order they were set;
// the list grows below its usual ten rows for them.
void list_watches(WindowHandle w, int row, int text) {
    if (memory_watches.count == 0) return;
    wn_putsa(w, row, 1, "Watched memory:", text);
    for (size_t k = 0; k < memory_watches.count; ++k) {
        const WatchRange& r = memory_watches.watches[k];
        char line[64];
        std::snprintf(line, sizeof line, "%08lx-%08lx (%lu byte%s)", static_cast<unsigned long>(r.start),
                      static_cast<unsigned long>(r.start + r.size - 1), static_cast<unsigned long>(r.size),
                      r.size == 1 ? "" : "s");
        wn_putsa(w, row + 1 + int(k), 3, line, text);
    }
}

int listed_breakpoints() {
    int n = 0;
    for (const BreakpointSlot& slot : breakpoints.breakpoint_slots) n += slot.line != 0;
    return slots_are_live() ? n : 0;
}

} // namespace

void list_breakpoints() {
    int text = make_attr(7, 0, 0, 0);
    constexpr int usual_rows = 10;
    int watch_row = 1 + std::max(listed_breakpoints(), 1);
    int rows = memory_watches.count == 0 ? usual_rows : std::max(usual_rows, watch_row + 1 + int(memory_watches.count));
    WindowHandle w = wn_open(page_growing, 3, 24, 54, rows, text, 0x07);
    if (w == nullptr) return;
    bool listed = false;
    if (!slots_are_live()) {
        wn_putsa(w, 0, 1, "No Break points to Show ...", text);
    } else {
        wn_putsa(w, 0, 1, "The following lines have break points:", text);
        for (const BreakpointSlot& slot : breakpoints.breakpoint_slots) {
            if (slot.line == 0) continue;
            wn_printf(w, "\nLine number %d", slot.line);
            listed = true;
        }
    }
    if (!listed) wn_putsa(w, 1, 1, "No Break Points found.", make_attr(7, 4, 0, 0));
    list_watches(w, watch_row, text);
    read_key();
    wn_close(w);
}

} // namespace zintu
