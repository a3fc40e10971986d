#pragma once
// The PC/AT's second DMA controller (channels 4-7, ports 0xC0-0xDF, word ports at even
// addresses). It keeps what is programmed; the SIOP card asks it whether its channel
// is in cascade mode and unmasked, which lets the card master the bus.
#include <array>
#include <cstdint>

namespace zintu::sim {

class DmaController {
public:
    static constexpr uint16_t first_port = 0xC0;
    static constexpr uint16_t last_port = 0xDF;

    static bool answers(uint16_t port) { return port >= first_port && port <= last_port; }

    uint8_t read(uint16_t port);
    void write(uint16_t port, uint8_t value);

    // Channel 4-7 as the PC numbers them.
    bool cascade_enabled(int channel) const;
    uint8_t mode(int channel) const { return modes_[channel & 3]; }
    bool masked(int channel) const { return (mask_ >> (channel & 3)) & 1; }
    bool flip_flop() const { return flip_flop_; }
    uint16_t base_address(int channel) const { return address_[channel & 3]; }
    uint16_t base_count(int channel) const { return count_[channel & 3]; }

private:
    void write_word_half(uint16_t& word, uint8_t value);

    std::array<uint8_t, 4> modes_{};
    std::array<uint16_t, 4> address_{};
    std::array<uint16_t, 4> count_{};
    uint8_t mask_ = 0x0F;  // all channels masked at power-up
    uint8_t request_ = 0;
    uint8_t command_ = 0;
    bool flip_flop_ = false;  // false: the next word access is the low byte
};

} // namespace zintu::sim
