#include "chip/dma_channel.h"

#include "platform/hardware.h"

namespace zintu {

namespace {

// Ports of the second DMA controller.
constexpr uint16_t dma_request = 0xD2;
constexpr uint16_t dma_single_mask = 0xD4;
constexpr uint16_t dma_mode = 0xD6;
constexpr uint16_t dma_clear_flip_flop = 0xD8;
constexpr uint16_t dma_channel5_count = 0xC6;
constexpr uint8_t mask_channel = 0x04;
constexpr uint8_t cascade_autoinit_read = 0xD8;

} // namespace

void setup_dma_channel(int channel) {
    if (channel < 5 || channel > 7) return;
    uint8_t c = uint8_t(channel - 4);
    port_write_byte(dma_request, c);
    port_write_byte(dma_single_mask, uint8_t(mask_channel + c));
    port_write_byte(dma_clear_flip_flop, 0x00);
    // Channel 5's count, whatever the channel: a cascaded channel never counts.
    port_write_byte(dma_channel5_count, 0x00);
    port_write_byte(dma_channel5_count, 0x00);
    port_write_byte(dma_mode, uint8_t(cascade_autoinit_read + c));
    port_write_byte(dma_single_mask, c);
}

} // namespace zintu
