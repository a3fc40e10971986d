#pragma once
// What a debugger asks of the card besides the four primitives: to halt the chip between
// two instructions when its script writes into watched memory (a block move in, a memory
// move), and to say which write did it. Reads never count. The hardware behind the bus
// offers it (`Bus::write_watch_port`); hardware without it offers none and nothing is
// watched.
#include <cstddef>
#include <cstdint>
#include <optional>

namespace zintu {

constexpr size_t max_write_watches = 8;

struct WatchRange {
    uint32_t start = 0;  // physical
    uint32_t size = 0;   // bytes, at least 1
    friend bool operator==(const WatchRange&, const WatchRange&) = default;
};

struct WatchHit {
    uint32_t address = 0;      // the first watched byte the instruction wrote
    uint8_t old_value = 0;     // what it held before
    uint8_t new_value = 0;     // what the script wrote there
    uint32_t instruction = 0;  // where the writing instruction was fetched from
};

class WriteWatchPort {
public:
    virtual ~WriteWatchPort() = default;
    // The ranges watched from now on (at most max_write_watches), in place of the others.
    virtual void set_write_watches(const WatchRange* ranges, size_t count) = 0;
    // The write that halted the chip, while it stays halted by it: from that halt until
    // the chip is started again.
    virtual std::optional<WatchHit> write_watch_hit() const = 0;
};

// The installed bus's port; null when its hardware has none.
WriteWatchPort* write_watch_port();

} // namespace zintu
