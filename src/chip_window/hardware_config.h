#pragma once
// The dialog for how the card is reached (memory segment or I/O base) and its DMA
// channel (chip/dma_channel.h).

namespace zintu {

int hardware_config();

} // namespace zintu
