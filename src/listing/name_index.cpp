#include "listing/name_index.h"

namespace zintu {

uint32_t NameIndex::hash_of(std::string_view name) {
    uint32_t h = 2166136261u;  // FNV-1a
    for (char c : name) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    h ^= h >> 16;  // spreads the high bits into the low ones the table is indexed by
    h *= 0x45D9F3Bu;
    return h ^ (h >> 16);
}

void NameIndex::grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{});
    size_t mask = slots_.size() - 1;
    for (const Slot& s : old) {
        if (s.group < 0) continue;
        size_t i = s.hash & mask;
        while (slots_[i].group >= 0) i = (i + 1) & mask;
        slots_[i] = s;
    }
}

void NameIndex::add(std::string_view name, DeclaredName declared) {
    if ((groups_.size() + 1) * 2 > slots_.size()) grow();
    uint32_t hash = hash_of(name);
    size_t mask = slots_.size() - 1;
    size_t i = hash & mask;
    while (slots_[i].group >= 0 && !(slots_[i].hash == hash && slots_[i].name == name)) i = (i + 1) & mask;
    if (slots_[i].group < 0) {
        slots_[i] = Slot{name, hash, int32_t(groups_.size())};
        groups_.emplace_back();
    }
    groups_[size_t(slots_[i].group)].push_back(declared);
    for (char c : name) in_a_name_[static_cast<unsigned char>(c)] = true;
}

std::span<const DeclaredName> NameIndex::find(std::string_view name) const {
    if (slots_.empty()) return {};
    uint32_t hash = hash_of(name);
    size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask; slots_[i].group >= 0; i = (i + 1) & mask)
        if (slots_[i].hash == hash && slots_[i].name == name) return groups_[size_t(slots_[i].group)];
    return {};
}

} // namespace zintu
