#pragma once
// PC memory as the SIOP reaches it when it masters the bus: instruction fetches, block
// moves, memory moves and table reads. Narrower than `Bus` on purpose: no ports, no
// time, so nothing the chip does through it can run the machine (or the chip) again.
//
// Plain RAM from physical 0 up to `ram_size` is handed out as a pointer, so that fetches
// and copies in RAM cost no call; every other address goes through `read_other` and
// `write_other`, which see the rest of the PC's memory map (video memory, the BIOS ROM,
// the card's own register window) and read 0xFF, ignoring writes, where nothing answers.
// Addresses are 32 bits wide.
#include <cstdint>

namespace zintu::sim {

class BusMasterMemory {
public:
    BusMasterMemory(uint8_t* ram, uint32_t ram_size) : ram_(ram), ram_size_(ram_size) {}
    virtual ~BusMasterMemory() = default;
    BusMasterMemory(const BusMasterMemory&) = delete;
    BusMasterMemory& operator=(const BusMasterMemory&) = delete;

    uint8_t read(uint32_t physical) { return physical < ram_size_ ? ram_[physical] : read_other(physical); }
    void write(uint32_t physical, uint8_t value) {
        if (physical < ram_size_) ram_[physical] = value;
        else write_other(physical, value);
    }
    // Four bytes, least significant first; each byte is its own access, so a word that
    // straddles the end of RAM reads what lies on either side.
    uint32_t read32(uint32_t physical) {
        if (in_ram(physical, 4))
            return uint32_t(ram_[physical]) | uint32_t(ram_[physical + 1]) << 8 | uint32_t(ram_[physical + 2]) << 16 |
                   uint32_t(ram_[physical + 3]) << 24;
        uint32_t value = 0;
        for (uint32_t k = 0; k < 4; ++k) value |= uint32_t(read(physical + k)) << (8 * k);
        return value;
    }

    // The RAM pointer for `size` bytes at `physical`, or null when any of them lies
    // outside plain RAM (or the range wraps past 4 GiB).
    uint8_t* ram_span(uint32_t physical, uint32_t size) { return in_ram(physical, size) ? ram_ + physical : nullptr; }
    bool in_ram(uint32_t physical, uint32_t size) const {
        return physical < ram_size_ && size <= ram_size_ - physical;
    }
    uint8_t* ram() const { return ram_; }
    uint32_t ram_size() const { return ram_size_; }

protected:
    virtual uint8_t read_other(uint32_t physical) = 0;
    virtual void write_other(uint32_t physical, uint8_t value) = 0;

private:
    uint8_t* ram_;
    uint32_t ram_size_;
};

} // namespace zintu::sim
