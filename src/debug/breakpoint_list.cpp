#include "debug/breakpoint_list.h"

#include "debug/breakpoints.h"
#include "screen/video.h"
#include "screen/window.h"
#include "ui/colors.h"

namespace zintu {

void list_breakpoints() {
    int text = make_attr(7, 0, 0, 0);
    WindowHandle w = wn_open(page_growing, 3, 24, 54, 10, text, 0x07);
    if (w == nullptr) return;
    bool listed = false;
    if (!breakpoint_slots_live()) {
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
    read_key();
    wn_close(w);
}

} // namespace zintu
