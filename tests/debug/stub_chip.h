#pragma once
// A chip that does not run scripts: every start is taken from the card and replaced by
// a stop the test prepared (DSP, DSPS and the stop causes set as the chip would leave
// them), so that the stop analysis and the run keys can be shown on any stop at all.
// A start with nothing prepared leaves the chip silent, like a script waiting forever.
#include <deque>
#include <functional>

#include "platform/bus.h"
#include "sim/machine/machine.h"
#include "sim/engine/siop.h"

namespace zintu::test {

class StubChip final : public Bus {
public:
    static constexpr uint32_t card_block = 0xD800 * 16 + 0x7E00;
    using Stop = std::function<void(sim::Siop&)>;

    explicit StubChip(sim::Machine& machine) : machine_(machine) { install_bus(this); }
    ~StubChip() override { install_bus(&machine_); }

    // What the next start does; starts take the prepared stops in order.
    StubChip& on_start(Stop stop) {
        stops_.push_back(std::move(stop));
        return *this;
    }
    // Every read of DSTAT raises these DMA causes again at once.
    uint8_t reraised_dma_causes = 0;
    int starts = 0;

    // Stops as the chip leaves them.
    static Stop single_step_to(uint32_t dsp) { return stop(dsp, 0, sim::dstat_bit::single_step); }
    static Stop interrupt_with(uint32_t dsp, uint32_t vector, uint8_t dma_causes = sim::dstat_bit::interrupt_instruction) {
        return [=](sim::Siop& s) {
            s.set_reg32(sim::siop_offset::DSPS, vector);
            stop(dsp, 0, dma_causes)(s);
        };
    }
    static Stop scsi_stop(uint32_t dsp, uint8_t scsi_causes, uint8_t dma_causes = 0) {
        return stop(dsp, scsi_causes, dma_causes);
    }

    uint8_t port_read(uint16_t port) override { return machine_.port_read(port); }
    void port_write(uint16_t port, uint8_t value) override { machine_.port_write(port, value); }
    uint8_t mem_read(uint32_t physical) override {
        uint8_t value = machine_.mem_read(physical);
        if (physical == card_block + sim::siop_offset::DSTAT && reraised_dma_causes != 0)
            machine_.siop().halt(reraised_dma_causes);
        return value;
    }
    void mem_write(uint32_t physical, uint8_t value) override {
        bool start = physical == card_block + sim::siop_offset::DCNTL && (value & dcntl_start);
        machine_.mem_write(physical, start ? uint8_t(value & ~dcntl_start) : value);
        if (start) started();
    }
    void advance(uint32_t units) override { machine_.advance(units); }
    uint8_t* memory_block(uint32_t physical, uint32_t size) override { return machine_.memory_block(physical, size); }

private:
    static constexpr uint8_t dcntl_start = 0x04;

    static Stop stop(uint32_t dsp, uint8_t scsi_causes, uint8_t dma_causes) {
        return [=](sim::Siop& s) {
            s.set_reg32(sim::siop_offset::DSP, dsp);
            if (dma_causes != 0) s.halt(dma_causes);
            if (scsi_causes != 0) s.raise_scsi_cause(scsi_causes);
        };
    }
    void started() {
        ++starts;
        if (stops_.empty()) return;
        Stop next = std::move(stops_.front());
        stops_.pop_front();
        next(machine_.siop());
    }

    sim::Machine& machine_;
    std::deque<Stop> stops_;
};

} // namespace zintu::test
