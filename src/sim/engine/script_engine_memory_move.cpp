// Memory moves: DBC bytes from the second word's address to the third's, in ascending
// order, resumable from one slice to the next.
#include <algorithm>

#include "sim/engine/script_engine.h"
#include "sim/engine/siop.h"

namespace zintu::sim {

using namespace siop_offset;

// Loads the state and leaves the copying to continue_memory_move, which works from state_ alone
// and so can resume once credit has run out. A zero count skips the loop and finishes at once.
void ScriptEngine::execute_memory_move(const DecodedInstruction& d) {
    state_.w1 = d.w1;
    state_.address = d.w2;
    state_.destination = d.w3;
    state_.remaining = count_field(d.w1);
    chip_.set_reg32(DNAD, d.w3);
    state_.step = Step::memory_move;
    continue_memory_move();
}

void ScriptEngine::continue_memory_move() {
    while (state_.remaining > 0) {
        if (state_.credit <= 0) return;
        uint64_t affordable = uint64_t(state_.credit) * memory_move_bytes_per_unit;
        const uint32_t chunk = uint32_t(std::min<uint64_t>(state_.remaining, affordable));
        const uint32_t from_address = state_.address, to_address = state_.destination, left = state_.remaining;
        const uint8_t* from = memory_.ram_span(from_address, chunk);
        uint8_t* to = memory_.ram_span(to_address, chunk);
        if (from != nullptr && to != nullptr && (to <= from || to >= from + chunk)) {
            copy_in_ram(to, from, chunk);  // no overlap that a forward copy would see
        } else {
            // Ascending single bytes let an overlap show: in RAM, a destination one above the
            // source repeats the first byte throughout.
            for (uint32_t k = 0; k < chunk; ++k) {
                write_memory(to_address + k, memory_.read(from_address + k));
                // state_ still holds the chunk's start, so the position after this byte is passed:
                // with 10 left, k = 0 gives 9.
                if (stopped_by_own_write(left - k - 1, to_address + k + 1)) return;
            }
        }
        state_.address += chunk;
        state_.destination += chunk;
        state_.remaining -= chunk;
        // Rounded up, so a single byte costs a whole unit; the chunk was capped by the credit,
        // which therefore cannot go negative here.
        state_.credit -= int64_t((chunk + memory_move_bytes_per_unit - 1) / memory_move_bytes_per_unit);
        set_progress(state_.remaining, state_.destination);
    }
    trace_.copied(count_field(state_.w1));
    finish();
}

} // namespace zintu::sim
