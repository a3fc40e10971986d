#pragma once
// Definition lines (labels, named values and byte lists, externals, identifier words)
// and the TABLE entries they fill.
#include <cstdint>

#include "listing/line_layout.h"
#include "listing/load_state.h"

namespace zintu {

// Parses a definition from the second character of text on, for line n (the line the
// loader is handling, load.current_line). Returns the bytes counted, a repeat count,
// an identifier word, or 0.
uint32_t parse_definition(ListingLoad& load, const char* text, uint16_t n);

// The table steps of a line: the entry's data address before the line's definition,
// its count (the definition value) after it, and the start of a table.
void table_entry_start(ListingLoad& load);
void table_entry_end(ListingLoad& load, const RawLine& line);
void table_start(ListingLoad& load, uint16_t n);

} // namespace zintu
