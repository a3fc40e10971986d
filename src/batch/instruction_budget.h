#pragma once
// The bus as a batch run hands it time: the installed machine's, with the chip held
// once it has executed the run's instruction limit, so the limit is exact whatever time
// the program's own accesses (the polls, the abort) give the chip.
#include <cstdint>

#include "batch/batch_run.h"
#include "platform/bus.h"

namespace zintu {

class InstructionBudgetBus final : public Bus {
public:
    InstructionBudgetBus(Bus& inner, InstructionCounter instructions)
        : inner_(inner), instructions_(std::move(instructions)) {}

    // From now on the chip runs at most `count` more instructions (~0: no limit).
    void limit(uint64_t count);

    uint8_t port_read(uint16_t port) override { return inner_.port_read(port); }
    void port_write(uint16_t port, uint8_t value) override { inner_.port_write(port, value); }
    uint8_t mem_read(uint32_t physical) override { return inner_.mem_read(physical); }
    void mem_write(uint32_t physical, uint8_t value) override { inner_.mem_write(physical, value); }
    void advance(uint32_t units) override;
    uint8_t* memory_block(uint32_t physical, uint32_t size) override { return inner_.memory_block(physical, size); }

private:
    Bus& inner_;
    InstructionCounter instructions_;
    uint64_t last_allowed_ = ~0ull;  // the instruction count the chip may reach
};

} // namespace zintu
