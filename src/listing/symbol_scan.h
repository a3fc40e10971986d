#pragma once
// How a load fills the symbol service (listing/symbols.h): each instruction's operands
// as it is built, then the declarations once the last line is read.
#include <cstdint>
#include <string_view>

#include "listing/load_state.h"

namespace zintu {

// The text a line declares its name from: past leading blanks and tabs, and past the
// EXTERN or EXTERNAL keyword; past the ABSOLUTE keyword when `absolute` (null when the
// line has none).
const char* declaration_text(uint16_t line, bool absolute);
// The name the loader indexes a declaration under: the declared name (symbol_names.h),
// when a character that ends one follows it and it does not begin with a digit (such a
// line is no declaration an operand can find). Empty otherwise.
std::string_view indexed_name(const char* text);

// The operands of instruction line n (its words as listed) that are names, kept for the
// uses of the symbols they name.
void note_operand_uses(ListingLoad& load, uint16_t n, const uint32_t words[3]);
// The listing's declarations from its lines 1 to listing.line_count, with the uses noted.
void collect_symbols(ListingLoad& load);

} // namespace zintu
