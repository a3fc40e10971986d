#pragma once
// The loaded listing's names as a host asks for them, from the symbol service
// (listing/symbols.h): labels and data definitions by their physical address, TABLE
// entries, ENTRY labels, ABSOLUTE values, and the instruction fields where a name is
// used (what a driver patches).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "listing/symbols.h"

namespace zintu::script_symbols {

// A label's, a data definition's or an EXTERN cell's physical address.
std::optional<uint32_t> address(const std::string& name);
// The physical address of a TABLE entry (its count and address words, or its ID), in
// the table area.
std::optional<uint32_t> table_entry(const std::string& name);
// The address of a label an ENTRY line exports.
std::optional<uint32_t> entry(const std::string& name);
// An ABSOLUTE name's value.
std::optional<uint32_t> absolute(const std::string& name);
// The instruction fields that use the name; none for a name not used (or unknown).
std::vector<SymbolUse> uses(const std::string& name);
// The value put into a use's field: shifted to the field's lowest bit, the word's other
// bits kept.
uint32_t patched(uint32_t word, const SymbolUse& use, uint32_t value);

// The script's code area: where the loader put it, and how many bytes it holds.
uint32_t image_start();
uint32_t image_size();
// Whether a physical address lies in the code area.
bool in_image(uint32_t physical);
// The words that hold an address of the script itself (a label's, a definition's, an
// EXTERN cell's, in a whole-word field of an instruction that does not take it
// relative): what a driver adds its base to when it moves the script. Their physical
// addresses in the code area.
std::vector<uint32_t> relocations();

} // namespace zintu::script_symbols
