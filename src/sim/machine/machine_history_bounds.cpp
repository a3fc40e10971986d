// What the history holds and how far back it reaches: past its limits the oldest goes.
#include <algorithm>

#include "sim/machine/machine.h"
#include "sim/machine/machine_history.h"

namespace zintu::sim {

// The oldest state goes once the next one alone reaches back far enough. While the
// history holds more than it may, the oldest inputs go first, with the states they
// replay from; a state at a start stays (Backspace restores it without a replay) until
// no inputs are left to drop.
void MachineHistory::trim() {
    while (kept_.size() > 1 && kept_[1].machine.instructions() + limits_.instructions <= count()) drop_oldest();
    while (kept_.size() > 1 && held_bytes() > limits_.bytes)
        if (!forget_oldest_inputs()) drop_oldest();
}

bool MachineHistory::replayable(const Kept& kept) const { return kept.entry >= first_entry_; }

// The inputs from the first state that can be replayed from up to the next state: that
// state goes too, unless it is a start's. False when no later state would be left to
// replay from.
bool MachineHistory::forget_oldest_inputs() {
    std::size_t first = 0;
    while (first < kept_.size() && !replayable(kept_[first])) ++first;
    if (first + 1 >= kept_.size()) return false;
    dropped_ = true;
    uint64_t next_entry = kept_[first + 1].entry;
    while (first_entry_ < next_entry) {
        log_bytes_ -= entry_bytes(log_.front());
        log_.pop_front();
        ++first_entry_;
    }
    forget_unreachable_stops();
    if (kept_[first].start_mark) return true;
    std::size_t next_bytes = kept_[first + 1].bytes;
    kept_bytes_ -= kept_[first].bytes + next_bytes;
    kept_.erase(kept_.begin() + std::ptrdiff_t(first));
    Kept& next = kept_[first];  // now holds what it shared with the one dropped
    const MachineState* previous = first == 0 ? nullptr : &kept_[first - 1].machine;
    next.bytes = next.machine.own_bytes(previous) + next.machine.fixed_bytes();
    kept_bytes_ += next.bytes;
    if (first == 0) undo_.forget_before(next.undo_mark);
    return true;
}

void MachineHistory::drop_oldest() {
    dropped_ = true;
    kept_bytes_ -= kept_.front().bytes;
    kept_.pop_front();
    Kept& first = kept_.front();  // now holds every page it shares with the one dropped
    std::size_t whole = first.machine.own_bytes(nullptr) + first.machine.fixed_bytes();
    kept_bytes_ += whole - first.bytes;
    first.bytes = whole;
    while (first_entry_ < first.entry) {
        log_bytes_ -= entry_bytes(log_.front());
        log_.pop_front();
        ++first_entry_;
    }
    undo_.forget_before(first.undo_mark);
    forget_unreachable_stops();
}

std::size_t MachineHistory::held_bytes() const {
    return kept_bytes_ + log_bytes_ + undo_.bytes() + stop_marks_.size() * sizeof(StopMark);
}

uint64_t MachineHistory::earliest_instruction() const {
    uint64_t oldest = kept_.front().machine.instructions();
    uint64_t now = count();
    return now > limits_.instructions ? std::max(oldest, now - limits_.instructions) : oldest;
}

} // namespace zintu::sim
