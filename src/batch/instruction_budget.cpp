#include "batch/instruction_budget.h"

#include <algorithm>

namespace zintu {

void InstructionBudgetBus::limit(uint64_t count) {
    uint64_t now = instructions_();
    last_allowed_ = count > ~0ull - now ? ~0ull : now + count;
}

// Each instruction takes at least one unit of the chip's time, so no more units than
// instructions left can take the chip past the limit.
void InstructionBudgetBus::advance(uint32_t units) {
    if (last_allowed_ != ~0ull) {
        uint64_t now = instructions_();
        uint64_t left = now >= last_allowed_ ? 0 : last_allowed_ - now;
        units = uint32_t(std::min<uint64_t>(units, left));
    }
    inner_.advance(units);
}

} // namespace zintu
