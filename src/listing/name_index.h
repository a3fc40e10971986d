#pragma once
// Declaring lines by the name they declare, for looking operands up without rescanning
// the listing for each one.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zintu {

// Names point into the stored texts of the lines before the start line, which stay as
// they are for the rest of the load.
struct DeclaredName {
    uint16_t line;
    const char* text;  // the line's text from the declared name on
};

class NameIndex {
public:
    // Adds a line declaring this name; lines are added in listing order.
    void add(std::string_view name, DeclaredName declared);
    // The lines declaring exactly this name, in listing order.
    std::span<const DeclaredName> find(std::string_view name) const;
    // Whether the character occurs in any of the names.
    bool in_a_name(char c) const { return in_a_name_[static_cast<unsigned char>(c)]; }

private:
    std::unordered_map<std::string_view, std::vector<DeclaredName>> lines_;
    std::array<bool, 256> in_a_name_{};
};

} // namespace zintu
