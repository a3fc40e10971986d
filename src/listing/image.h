#pragma once
// The script image and the table area as the loader fills them. Every write goes
// through these helpers, which keep the code area below the lowest stored text and the
// table entries inside the table area: whatever does not fit ends the load instead.
#include <cstdint>

#include "listing/load_state.h"

namespace zintu {

// Takes hold of the image and the table area for a load.
void attach_memory(ListingLoad& load);

// Offset of the lowest text in the pool (the last line stored).
uint16_t lowest_text_offset();

// Ends the load for this reason, unless it has ended already.
void end_load(ListingLoad& load, LoadEnd reason);
inline bool load_ended(const ListingLoad& load) { return load.load_end != LoadEnd::reading; }

// Moves emit_ptr to `offset`, which must not pass the lowest text; otherwise the load
// ends at the 64 KiB limit and emit_ptr stays. Offsets are taken in 32 bits, so a move
// past 0xFFFF is refused rather than wrapped.
bool move_emit_to(ListingLoad& load, uint32_t offset);
// The alignment of the start rule and of address words: to the multiple of 4 at or
// below emit_ptr, plus 4.
bool align_emit(ListingLoad& load);
// Writes at emit_ptr and advances it; nothing is written unless all of it fits.
bool emit_bytes(ListingLoad& load, const uint8_t* bytes, uint32_t count);
bool emit_byte(ListingLoad& load, uint8_t value);
bool emit_repeated(ListingLoad& load, uint8_t value, uint32_t count);
bool emit_word(ListingLoad& load, uint32_t value);  // least significant byte first

// Stores a line's text with its terminator immediately below the lowest text; false
// (and nothing written) when it would reach below emit_ptr.
bool store_text(ListingLoad& load, const char* text, uint32_t length, FarPtr& stored_at);

// The 32-bit word (least significant byte first) in the 4 bytes before p, within p's
// own area: offsets wrap inside the script image's segment, and bytes outside the
// table area read as 0.
uint32_t word_before(const ListingLoad& load, FarPtr p);

// Writes a 32-bit word into the table area at this offset; false when it would not fit.
bool write_table_word(ListingLoad& load, uint16_t offset, uint32_t value);

} // namespace zintu
