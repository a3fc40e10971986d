/*
 * Draws a window with the lines that hold breakpoints and, below them, the watched memory ranges,
 * then keeps it up until a key is pressed. Breakpoints and watches are only read here. One count
 * of the listed slots fixes both the row where the watches start and the window's height, so it is
 * taken before the window opens.
 */
#include "debug/breakpoint_list.h"

#include <algorithm>
#include <cstdio>

#include "debug/breakpoints.h"
#include "memory/memory_watches.h"
#include "screen/video.h"
#include "screen/window.h"
#include "ui/colors.h"

namespace zintu {

namespace {

// Watched memory follows the breakpoints, one range a row, in the order they were set;
// the list grows below its usual ten rows for them.
void list_watches(WindowHandle w, int row, int text) {
    if (memory_watches.count == 0) return;
    wn_putsa(w, row, 1, "Watched memory:", text);
    for (size_t k = 0; k < memory_watches.count; ++k) {
        const WatchRange& r = memory_watches.watches[k];
        char line[64];
        // The end shown is the last byte inside the range: start 0x1000 with size 0x10 prints
        // 00001000-0000100f (16 bytes).
        std::snprintf(line, sizeof line, "%08lx-%08lx (%lu byte%s)", static_cast<unsigned long>(r.start),
                      static_cast<unsigned long>(r.start + r.size - 1), static_cast<unsigned long>(r.size),
                      r.size == 1 ? "" : "s");
        wn_putsa(w, row + 1 + int(k), 3, line, text);
    }
}

int listed_breakpoints() {
    // Until the first toggle after a load the slots may still hold lines of the listing before, so
    // none of them counts.
    if (!breakpoint_slots_live()) return 0;
    int n = 0;
    for (const BreakpointSlot& slot : breakpoints.breakpoint_slots) n += slot.line != 0;
    return n;
}

} // namespace

void list_breakpoints() {
    int text = make_attr(7, 0, 0, 0);
    constexpr int usual_rows = 10;
    int listed = listed_breakpoints();
    // An empty list still takes row 1 for its message. Eight breakpoints and three watches put the
    // watch heading on row 9 and need 13 rows.
    int watch_row = 1 + std::max(listed, 1);
    int rows = memory_watches.count == 0 ? usual_rows : std::max(usual_rows, watch_row + 1 + int(memory_watches.count));
    WindowHandle w = wn_open(page_growing, 3, 24, 54, rows, text, 0x07);
    if (w == nullptr) return;
    if (!breakpoint_slots_live()) {
        wn_putsa(w, 0, 1, "No Break points to Show ...", text);
    } else {
        wn_putsa(w, 0, 1, "The following lines have break points:", text);
        for (const BreakpointSlot& slot : breakpoints.breakpoint_slots)
            if (slot.line != 0) wn_printf(w, "\nLine number %d", slot.line);
    }
    if (listed == 0) wn_putsa(w, 1, 1, "No Break Points found.", make_attr(7, 4, 0, 0));
    list_watches(w, watch_row, text);
    read_key();
    wn_close(w);
}

} // namespace zintu
