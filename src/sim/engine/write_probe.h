#pragma once
// The chip's work as the history asks about it (who wrote a byte, where a breakpoint or
// a watch set now would have stopped the chip): which 4 KiB pages the engine wrote in
// a stretch of its run, so that a search replays only the stretches that can hold a
// write, and probes told of every write into some ranges and every fetch at some
// addresses. All of it only observes: nothing the chip does depends on it, and none of
// it is part of the machine's state.
#include <bitset>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/write_watch.h"

namespace zintu::sim {

constexpr uint32_t written_page_size = 4096;
using WrittenPages = std::bitset<0x100000 / written_page_size>;  // the first MiB

class WriteProbe {
public:
    explicit WriteProbe(std::vector<WatchRange> ranges) : ranges_(std::move(ranges)) {}
    virtual ~WriteProbe() = default;
    // The first byte of `count` from `start` inside a range, if any.
    std::optional<uint32_t> first_covered(uint32_t start, uint32_t count) const {
        std::optional<uint32_t> first;
        uint64_t end = uint64_t(start) + count;
        for (const WatchRange& r : ranges_) {
            uint64_t from = r.start, to = from + r.size;
            if (from >= end || to <= start) continue;
            uint32_t at = uint32_t(from > start ? from : start);
            if (!first || at < *first) first = at;
        }
        return first;
    }
    // The chip wrote `value` over `old_value` at `address`, for the instruction fetched
    // at `instruction`.
    virtual void wrote(uint32_t address, uint8_t old_value, uint8_t value, uint32_t instruction) = 0;

private:
    std::vector<WatchRange> ranges_;
};

class FetchProbe {
public:
    explicit FetchProbe(std::vector<uint32_t> addresses) : addresses_(std::move(addresses)) {}
    virtual ~FetchProbe() = default;
    bool watched(uint32_t dsp) const {
        for (uint32_t a : addresses_)
            if (a == dsp) return true;
        return false;
    }
    // The chip is about to fetch at `dsp`, having fetched `instructions` so far.
    virtual void fetching(uint32_t dsp, uint64_t instructions) = 0;

private:
    std::vector<uint32_t> addresses_;
};

} // namespace zintu::sim
