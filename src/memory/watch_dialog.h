#pragma once
// The memory window's W on the marked byte: a watch that begins there is removed;
// otherwise it asks how many bytes after the marked one to watch as well, in the fill's
// field style, and sets the watch. Each outcome is said in a box.
#include <cstdint>

namespace zintu {

// What a watch of the marked byte and `after` more may watch: refused when negative or
// when it would pass the segment's last offset (ending exactly at 0xFFFF is allowed).
enum class WatchRangeCheck { fits, negative, passes_segment_end };
WatchRangeCheck check_watch_range(uint16_t start, int32_t after);

void watch_marked_byte(uint16_t segment, uint16_t offset);

} // namespace zintu
