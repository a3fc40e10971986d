/*
 * Keeps the list of watches and hands the whole list to the card's port after each change, so the
 * two agree. A listing load empties the list through the registered listener.
 */
#include "memory/memory_watches.h"

#include "listing/loader.h"
#include "platform/program_owner.h"

namespace zintu {

ZINTU_PROGRAM_OWNER(MemoryWatchState, memory_watches);

namespace {

void tell_the_card() {
    if (WriteWatchPort* port = write_watch_port()) port->set_write_watches(memory_watches.watches.data(), memory_watches.count);
}

// A new listing is new memory to watch: its load drops every watch.
[[maybe_unused]] const bool dropped_by_a_load = on_listing_replaced(clear_memory_watches);

} // namespace

WatchAdded add_memory_watch(uint32_t physical, uint32_t size) {
    // The port is checked before the count, so without hardware the list stays empty and the
    // answer is no_hardware.
    if (write_watch_port() == nullptr) return WatchAdded::no_hardware;
    if (memory_watches.count == max_write_watches) return WatchAdded::all_taken;
    memory_watches.watches[memory_watches.count++] = WatchRange{physical, size};
    tell_the_card();
    return WatchAdded::added;
}

// Only a watch's first address matches, not one inside its range; of several starting there, the
// earliest set goes.
bool remove_memory_watch_at(uint32_t physical) {
    MemoryWatchState& s = memory_watches;
    for (size_t k = 0; k < s.count; ++k) {
        if (s.watches[k].start != physical) continue;
        // Later watches move down one place, so the first count entries stay gapless and in order:
        // removing B from A, B, C leaves A, C.
        for (size_t j = k + 1; j < s.count; ++j) s.watches[j - 1] = s.watches[j];
        s.watches[--s.count] = WatchRange{};
        tell_the_card();
        return true;
    }
    return false;
}

void clear_memory_watches() {
    memory_watches = MemoryWatchState{};
    tell_the_card();
}

std::optional<WatchHit> memory_watch_hit() {
    WriteWatchPort* port = write_watch_port();
    return port != nullptr ? port->write_watch_hit() : std::nullopt;
}

} // namespace zintu
