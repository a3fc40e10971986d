#pragma once
// The SIOP card's register block: 64 byte-wide offsets, answering in the card's memory
// window and at its I/O ports alike.
#include <array>
#include <cstdint>

#include "platform/bus.h"
#include "sim/dma_controller.h"

namespace zintu::sim {

class Siop {
public:
    Siop(Bus& host, DmaController& dma, int dma_channel);

    uint8_t read(uint8_t offset);
    void write(uint8_t offset, uint8_t value);
    void advance(uint32_t units);

private:
    Bus& host_;
    DmaController& dma_;
    int dma_channel_;
    std::array<uint8_t, 64> regs_{};
};

} // namespace zintu::sim
