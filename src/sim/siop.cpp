/*
 * Keeps the card's registers as plain storage: offsets wrap at 64, and neither accesses nor time
 * have side effects.
 */
#include "sim/siop.h"

namespace zintu::sim {

Siop::Siop(Bus& host, DmaController& dma, int dma_channel)
    : host_(host), dma_(dma), dma_channel_(dma_channel) {}

uint8_t Siop::read(uint8_t offset) { return regs_[offset & 0x3F]; }

void Siop::write(uint8_t offset, uint8_t value) { regs_[offset & 0x3F] = value; }

void Siop::advance(uint32_t) {}

} // namespace zintu::sim
