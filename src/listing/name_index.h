#pragma once
// Declaring lines by the name they declare, for looking operands up without rescanning
// the listing. A small open-addressing hash table: operands are looked up by the
// thousand in a load, so the lookup is kept to a hash, a mask and a compare or two.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>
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
    struct Slot {
        std::string_view name;
        uint32_t hash = 0;
        int32_t group = -1;  // -1: empty
    };
    static uint32_t hash_of(std::string_view name);
    void grow();

    std::vector<Slot> slots_;  // a power of two in size, at most half full
    std::vector<std::vector<DeclaredName>> groups_;
    std::array<bool, 256> in_a_name_{};
};

} // namespace zintu
