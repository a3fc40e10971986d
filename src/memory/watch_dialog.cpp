/*
 * Turns W into a toggle on the marked byte: a watch beginning there is removed, otherwise a length
 * is asked for, checked and handed to add_memory_watch. The range is checked on the 16-bit offset,
 * but watches are set and removed by physical address.
 */
#include "memory/watch_dialog.h"

#include <cstdio>

#include "memory/memory_watches.h"
#include "platform/far_memory.h"
#include "platform/number_parser.h"
#include "screen/video.h"
#include "screen/window.h"
#include "ui/colors.h"
#include "ui/input_field.h"
#include "ui/message_box.h"

namespace zintu {

namespace {

constexpr uint8_t field_attr = 7;

// How many bytes after the marked one, or nothing when the field could not be shown.
bool ask_bytes_after(int32_t& after) {
    uint16_t attr = make_attr(1, 7, 0, 0);
    WindowHandle w = wn_open(page_growing, 15, 30, 48, 3, attr, attr);
    if (w == nullptr) {
        beep();
        return false;
    }
    char text[8] = "0     ";
    int ended = input_field(w, 1, 1, "Bytes after it to watch (hex,dec,oct) ", "tttttt", ' ', field_attr, text,
                            "The marked byte and this many after it are watched");
    wn_close(w);
    if (ended == 0) return false;
    // The caller's variable is written only on this path; both failures above leave it as it was.
    // The sign is not checked here but in check_watch_range.
    after = parse_number(text);
    return true;
}

void say(const char* text, uint16_t attr) { message_box(text, attr); }

void refuse_range(WatchRangeCheck check, uint16_t start, int32_t after) {
    char text[160];
    if (check == WatchRangeCheck::negative)
        std::snprintf(text, sizeof text, "Watch of %ld bytes after it is negative:\nnothing is watched", long(after));
    else
        std::snprintf(text, sizeof text, "Watch of %ld bytes after offset %04x\npasses the end of the segment:\nnothing is watched",
                      long(after), start);
    say(text, error_colour());
}

} // namespace

WatchRangeCheck check_watch_range(uint16_t start, int32_t after) {
    if (after < 0) return WatchRangeCheck::negative;
    // The sum is the offset of the last watched byte, taken in 64 bits so that a large answer
    // cannot overflow. From 0xFFF0, 15 more bytes end at 0xFFFF and fit, while 16 more are
    // refused.
    if (int64_t(start) + after > 0xFFFF) return WatchRangeCheck::passes_segment_end;
    return WatchRangeCheck::fits;
}

void watch_marked_byte(uint16_t segment, uint16_t offset) {
    uint32_t physical = FarPtr{segment, offset}.physical();
    char text[120];
    // Removal is tried before anything is asked. The match is on the physical address, so a watch
    // set through another segment:offset pair for the same byte is found too, but W inside a
    // longer watch does not remove it.
    if (remove_memory_watch_at(physical)) {
        std::snprintf(text, sizeof text, "Watch at %08lx removed", static_cast<unsigned long>(physical));
        say(text, report_colour());
        return;
    }
    int32_t after = 0;
    if (!ask_bytes_after(after)) return;
    WatchRangeCheck check = check_watch_range(offset, after);
    if (check != WatchRangeCheck::fits) return refuse_range(check, offset, after);
    // The marked byte counts as well, so an answer of 0 watches one byte. An answer of 3 at
    // 000d0010 gives size 4, shown with its last byte included as 000d0010-000d0013. The largest
    // size, 0x10000, needs more than 16 bits.
    uint32_t size = uint32_t(after) + 1;
    switch (add_memory_watch(physical, size)) {
    case WatchAdded::added:
        std::snprintf(text, sizeof text, "Watching %08lx-%08lx (%lu byte%s):\na script write there halts the chip",
                      static_cast<unsigned long>(physical), static_cast<unsigned long>(physical + size - 1),
                      static_cast<unsigned long>(size), size == 1 ? "" : "s");
        say(text, report_colour());
        break;
    case WatchAdded::all_taken:
        say("All 8 watches are in use:\nW on the first byte of one removes it", error_colour());
        break;
    case WatchAdded::no_hardware:
        say("This card cannot watch memory", error_colour());
        break;
    }
}

} // namespace zintu
