/*
 * Keeps, for each name, the lines declaring it in the order added, and marks every character used
 * in any name.
 */
#include "listing/name_index.h"

namespace zintu {

void NameIndex::add(std::string_view name, DeclaredName declared) {
    lines_[name].push_back(declared);
    for (char c : name) in_a_name_[static_cast<unsigned char>(c)] = true;
}

std::span<const DeclaredName> NameIndex::find(std::string_view name) const {
    auto found = lines_.find(name);
    if (found == lines_.end()) return {};
    return found->second;
}

} // namespace zintu
