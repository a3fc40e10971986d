#include "sim/machine/dma_controller.h"

namespace zintu::sim {

namespace {
// Word-wide ports are at every other byte: 0xC0 + 4 * channel is the address,
// 0xC2 + 4 * channel the count; the control ports follow from 0xD0.
constexpr uint16_t status_command = 0xD0;
constexpr uint16_t request = 0xD2;
constexpr uint16_t single_mask = 0xD4;
constexpr uint16_t mode_port = 0xD6;
constexpr uint16_t clear_flip_flop = 0xD8;
constexpr uint16_t master_clear = 0xDA;
constexpr uint16_t clear_mask = 0xDC;
constexpr uint16_t all_mask = 0xDE;
} // namespace

void DmaController::write_word_half(uint16_t& word, uint8_t value) {
    if (!flip_flop_) word = uint16_t((word & 0xFF00) | value);
    else word = uint16_t((word & 0x00FF) | (value << 8));
    flip_flop_ = !flip_flop_;
}

void DmaController::write(uint16_t port, uint8_t value) {
    if (port & 1) return;  // odd ports decode to nothing on the 16-bit controller
    if (port < status_command) {
        int channel = (port - first_port) >> 2;
        bool is_count = (port - first_port) & 2;
        write_word_half(is_count ? count_[channel] : address_[channel], value);
        return;
    }
    switch (port) {
    case status_command: command_ = value; break;
    case request:
        if (value & 4) request_ |= uint8_t(1 << (value & 3));
        else request_ &= uint8_t(~(1 << (value & 3)));
        break;
    case single_mask:
        if (value & 4) mask_ |= uint8_t(1 << (value & 3));
        else mask_ &= uint8_t(~(1 << (value & 3)));
        break;
    case mode_port: modes_[value & 3] = value; break;
    case clear_flip_flop: flip_flop_ = false; break;
    case master_clear:
        mask_ = 0x0F;
        flip_flop_ = false;
        request_ = 0;
        command_ = 0;
        break;
    case clear_mask: mask_ = 0; break;
    case all_mask: mask_ = value & 0x0F; break;
    default: break;
    }
}

uint8_t DmaController::read(uint16_t port) {
    if (port & 1) return 0xFF;
    if (port < status_command) {
        int channel = (port - first_port) >> 2;
        bool is_count = (port - first_port) & 2;
        uint16_t word = is_count ? count_[channel] : address_[channel];
        uint8_t value = flip_flop_ ? uint8_t(word >> 8) : uint8_t(word);
        flip_flop_ = !flip_flop_;
        return value;
    }
    switch (port) {
    case status_command: return uint8_t(request_ << 4);  // no terminal counts reached
    case all_mask: return uint8_t(0xF0 | mask_);
    default: return 0xFF;
    }
}

// Bit 2 of the command register disables the whole controller, cascaded channels too.
bool DmaController::cascade_enabled(int channel) const {
    constexpr uint8_t controller_disable = 0x04;
    return (modes_[channel & 3] & 0xC0) == 0xC0 && !masked(channel) && !(command_ & controller_disable);
}

} // namespace zintu::sim
