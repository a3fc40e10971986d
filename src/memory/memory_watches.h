#pragma once
// Watched memory: up to 8 ranges of PC memory the chip halts on when its script writes
// into them (between two instructions; the code window then reports the write). The
// memory window's W sets and removes them, Bkpts lists them, a listing load drops them.
// Each change goes to the card's write watches (platform/write_watch.h).
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/write_watch.h"

namespace zintu {

struct MemoryWatchState {
    std::array<WatchRange, max_write_watches> watches{};  // in the order they were set
    size_t count = 0;
};

extern MemoryWatchState memory_watches;

enum class WatchAdded { added, all_taken, no_hardware };
// Watches size bytes from the physical address.
WatchAdded add_memory_watch(uint32_t physical, uint32_t size);
// Removes the watch that begins at the address; false when none does.
bool remove_memory_watch_at(uint32_t physical);
void clear_memory_watches();

// The write that halted the chip on a watch, while the chip stays halted by it.
std::optional<WatchHit> memory_watch_hit();

} // namespace zintu
