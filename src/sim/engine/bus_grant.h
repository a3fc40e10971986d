#pragma once
// Whether the card may master the PC's bus now: the machine answers from its DMA
// controller (the card's channel in cascade mode and unmasked, sim/machine/dma_controller.h).
// The chip asks before each slice of its time; it knows nothing else of the PC.
namespace zintu::sim {

class BusGrant {
public:
    virtual ~BusGrant() = default;
    virtual bool granted() const = 0;
};

} // namespace zintu::sim
