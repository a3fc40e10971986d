/*
 * Answers name lookups from the symbols of the last load, by way of by_name, which holds positions
 * in the symbols vector. The pointers returned go stale when the next load replaces
 * listing_symbols.
 */
#include "listing/symbols.h"

#include "platform/program_owner.h"

namespace zintu {

ZINTU_PROGRAM_OWNER(SymbolState, listing_symbols);

const Symbol* find_symbol(std::string_view name) {
    auto found = listing_symbols.by_name.find(name);
    return found == listing_symbols.by_name.end() ? nullptr : &listing_symbols.symbols[found->second];
}

const Symbol* find_label(std::string_view name) {
    const Symbol* s = find_symbol(name);
    return s != nullptr && s->kind == SymbolKind::label ? s : nullptr;
}

// Empty both for an unknown name and for a symbol without a place.
std::optional<uint32_t> symbol_address(std::string_view name) {
    const Symbol* s = find_symbol(name);
    return s != nullptr ? s->address : std::nullopt;
}

std::vector<const Symbol*> listing_labels() {
    std::vector<const Symbol*> labels;
    for (const Symbol& s : listing_symbols.symbols)
        if (s.kind == SymbolKind::label) labels.push_back(&s);
    return labels;
}

} // namespace zintu
