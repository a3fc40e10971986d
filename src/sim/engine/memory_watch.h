#pragma once
// The chip's write watches (platform/write_watch.h): the ranges every byte the script
// engine writes into PC memory is checked against, and the first such write of the
// instruction that made it. The engine halts the chip when that instruction ends; the
// hit stays until the chip is started again. With no range set, a check is one test.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/write_watch.h"

namespace zintu::sim {

class MemoryWatch {
public:
    void set(const WatchRange* ranges, size_t count) {
        count_ = count < max_write_watches ? count : max_write_watches;
        for (size_t k = 0; k < count_; ++k) ranges_[k] = ranges[k];
    }
    bool any() const { return count_ != 0; }

    // A byte the chip writes (before it lands) for the instruction fetched at
    // `instruction`: the first one into a range is the hit.
    void writing(uint32_t address, uint8_t old_value, uint8_t new_value, uint32_t instruction) {
        if (count_ != 0 && !hit_ && watched(address)) hit_ = WatchHit{address, old_value, new_value, instruction};
    }
    // The first watched address of `count` bytes from `start`, if any.
    std::optional<uint32_t> first_watched(uint32_t start, uint32_t count) const {
        std::optional<uint32_t> first;
        uint64_t end = uint64_t(start) + count;
        for (size_t k = 0; k < count_; ++k) {
            uint64_t from = ranges_[k].start, to = from + ranges_[k].size;
            if (from >= end || to <= start) continue;
            uint32_t at = uint32_t(from > start ? from : start);
            if (!first || at < *first) first = at;
        }
        return first;
    }
    bool watched(uint32_t address) const { return first_watched(address, 1).has_value(); }

    // The ranges watched now.
    std::span<const WatchRange> ranges() const { return {ranges_.data(), count_}; }
    const std::optional<WatchHit>& hit() const { return hit_; }
    void clear_hit() { hit_.reset(); }

private:
    std::array<WatchRange, max_write_watches> ranges_{};
    size_t count_ = 0;
    std::optional<WatchHit> hit_;
};

} // namespace zintu::sim
