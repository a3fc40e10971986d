#pragma once
// Instruction lines: the script words of a line written into the image, with their
// address words turned into physical addresses.
#include <cstdint>

#include "listing/load_state.h"

namespace zintu {

// When no line has started the script yet, line n does: emit_ptr moves to the multiple
// of 4 strictly above the one at or below it. False when that passes the text pool.
bool apply_start_rule(ListingLoad& load, uint16_t n);

// Builds line n's instruction from its text at column 15 (word 1, then word 2 at +9 and
// word 3 at +18) and advances emit_ptr by 8, or 12 for a memory-to-memory move.
void build_instruction(ListingLoad& load, const char* text, uint16_t n);

// The operand after k commas of line n's source text, past blanks, tabs and PTR prefixes.
const char* operand_text(uint16_t n, int k);

// Relocates the address word of operand k (1 or 2) of line n's source text.
uint32_t resolve_operand(ListingLoad& load, uint32_t word, uint16_t n, int k);
uint32_t relocate_to_start(uint32_t word);

} // namespace zintu
