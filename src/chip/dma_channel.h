#pragma once
// The card's DMA channel on the second DMA controller.

namespace zintu {

// Programs channel 5, 6 or 7 of the second DMA controller for cascade mode.
void setup_dma_channel(int channel);

} // namespace zintu
