#pragma once
// The loaded listing's names as a host asks for them: labels and data definitions by
// their physical address, ENTRY labels, ABSOLUTE values, and the words of the script
// image where a name is used (what a driver patches).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zintu {

// The labels of the loaded listing with their physical addresses, in line order.
struct ListingLabel {
    std::string name;
    uint32_t address;
};
std::vector<ListingLabel> listing_labels();

namespace script_symbols {

// A label's or a data definition's physical address.
std::optional<uint32_t> address(const std::string& name);
// The physical address of a TABLE entry (its count and address words, or its ID),
// in the table area.
std::optional<uint32_t> table_entry(const std::string& name);
// The address of a label an ENTRY line exports.
std::optional<uint32_t> entry(const std::string& name);
// An ABSOLUTE name's value.
std::optional<uint32_t> absolute(const std::string& name);
// The physical addresses of the address words that hold the name in an instruction:
// the second word, or the third for a memory move's destination.
std::vector<uint32_t> use_sites(const std::string& name);

} // namespace script_symbols
} // namespace zintu
