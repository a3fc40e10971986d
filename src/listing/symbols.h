#pragma once
// The symbol service: the names the loaded listing declares (labels, definitions,
// EXTERN cells and names, ABSOLUTE values, with the labels ENTRY exports) and where its
// instructions use them. The loader fills it in from what it read; every lookup of a
// name asks it (zintu-run's --start, --dump and --expect-bytes, host rules and
// programs), so a name means the same everywhere. Names are spelled as
// listing/symbol_names.h says and matched whole, in their letter case.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zintu {

enum class SymbolKind : uint8_t {
    label,       // "name:" (or "PROC name:") at or after the start line: its code
    definition,  // "name = ..." with an address: its bytes (or a TABLE's ID entry)
    external,    // "EXTERN name ...": its cell when the loader takes the line as its place
    absolute,    // "ABSOLUTE name = value": a plain value, no place
};

// A field of an instruction word that names a symbol in the source text: the site a
// host patches (the bits `field` of the word at `address`).
struct SymbolUse {
    uint16_t line = 0;     // the instruction's line
    uint8_t word = 0;      // which of its words, from 0
    uint32_t address = 0;  // that word's physical address
    uint32_t field = 0;    // the bits of the word the operand fills
};

struct Symbol {
    std::string name;
    SymbolKind kind = SymbolKind::label;
    uint16_t line = 0;                // the declaring line
    std::optional<uint32_t> address;  // physical; none for an ABSOLUTE or an EXTERN name without a place
    std::optional<uint32_t> value;    // an ABSOLUTE's, when its line gives a number (or an earlier one plus or minus numbers)
    bool entry = false;               // a label an ENTRY line exports
    std::vector<SymbolUse> uses;      // in line order
};

// What the last load declared, in line order; the first declaration of a name is the
// one every lookup finds.
struct SymbolState {
    std::vector<Symbol> symbols;
    std::map<std::string, size_t, std::less<>> by_name;
};

extern SymbolState listing_symbols;

// The symbol of that name; null for none.
const Symbol* find_symbol(std::string_view name);
// The label of that name (where --start, a host rule's at_label and resume go); null
// when the name is no label.
const Symbol* find_label(std::string_view name);
// The physical address a name stands for as a place in memory: a label's code, a
// definition's bytes, an EXTERN cell.
std::optional<uint32_t> symbol_address(std::string_view name);
// Every label, in line order.
std::vector<const Symbol*> listing_labels();

} // namespace zintu
