#pragma once
// The memory window's fill: a dialog for the count, the first value and the step, then
// a rising (or falling) sequence of byte values written from one offset onwards.
#include <cstdint>

namespace zintu {

// What a fill of count bytes from offset start may write: all of them when the range
// stays inside the segment, nothing when it is empty, negative or would pass the
// segment's last offset (a range ending exactly at 0xFFFF included).
enum class FillRange { fits, empty, negative, passes_segment_end };
FillRange check_fill_range(uint16_t start, int32_t count);

// Runs the fill dialog and fills from segment:start; remembers the value and the step.
void fill_memory(uint16_t segment, uint16_t start);

} // namespace zintu
