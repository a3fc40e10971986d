#pragma once
// How the card is reached (memory segment or I/O base) and its DMA channel.

namespace zintu {

int hardware_config();
// Programs channel 5, 6 or 7 of the second DMA controller for cascade mode.
void setup_dma_channel(int channel);

} // namespace zintu
