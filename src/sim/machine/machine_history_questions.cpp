// Going back to a cause: to where a breakpoint or a watch last stopped the chip, or
// would have (a reverse continue), and to the last write into a byte. Both run through what the history keeps (its states
// and the inputs after them) and change nothing of it but where the machine stands.
//
// Who wrote a byte: each kept state knows which 4 KiB pages the chip wrote before the
// next one (the engine counts them, sim/engine/write_probe.h), and the log holds every
// write of the program. The search goes from the latest stretch back and replays only a
// stretch that may hold a write into the byte, with a probe on the byte: the last write
// it sees is the answer. A stretch replayed moves the machine back to its state, so the
// answer is settled by one more replay forward to just after the write (or, when the
// machine is to stay, to where it stood).
#include <algorithm>
#include <cstring>

#include "sim/machine/machine.h"
#include "sim/machine/machine_history.h"
#include "sim/machine/replay_silence.h"

namespace zintu::sim {

// ---- the probe ----

// What the chip and the program did while one stretch is replayed, the last of it kept:
// the chip's writes into the ranges and fetches at the addresses (through the engine's
// probes), the program's writes into the ranges (from the log).
class MachineHistory::Probe final : public WriteProbe, public FetchProbe {
public:
    Probe(std::vector<WatchRange> ranges, std::vector<uint32_t> fetches, const ScriptEngine& engine)
        : WriteProbe(std::move(ranges)), FetchProbe(std::move(fetches)), engine_(engine) {}

    // Only what comes before this counts, and what lands before this count.
    std::optional<FoundWrite> before;
    uint64_t fetch_below = ~uint64_t(0), write_below = ~uint64_t(0);
    bool program_writes = true;  // the program's writes count too (a watch hears the chip's only)

    void at_input(uint64_t entry) {
        entry_ = entry;
        order_ = 0;
    }
    void wrote(uint32_t address, uint8_t old_value, uint8_t value, uint32_t instruction) override {
        uint64_t count = engine_.instructions();
        if (count < write_below) add(ByteWrite{ByteWrite::By::chip, address, old_value, value, count, instruction}, false);
    }
    void fetching(uint32_t dsp, uint64_t instructions) override {
        if (instructions < fetch_below) add(ByteWrite{ByteWrite::By::chip, dsp, 0, 0, instructions, dsp}, true);
    }
    void add(const ByteWrite& write, bool fetch = false) {
        FoundWrite found{write, fetch, entry_, order_++};
        if (!before || found < *before) last_ = found;
    }
    const std::optional<FoundWrite>& last() const { return last_; }

private:
    const ScriptEngine& engine_;
    std::optional<FoundWrite> last_;
    uint64_t entry_ = 0, order_ = 0;
};

bool MachineHistory::program_writes_in(uint64_t from, uint64_t to, uint32_t physical) const {
    for (uint64_t k = from; k < to; ++k)
        if (writes_byte(entry_at(k), physical)) return true;
    return false;
}

// A write of the program into the probe's ranges, before it is replayed. A pointer
// write is the program's bytes from the first changed to the last, and it brings along
// what the chip wrote in those pages: only a byte it changes counts.
void MachineHistory::note_program_write(const Entry& e, Probe& probe) {
    if (e.kind == Input::mem_write && probe.first_covered(e.address, 1)) {
        const uint8_t* byte = machine_.memory_block(e.address, 1);
        probe.add(ByteWrite{ByteWrite::By::access, e.address, byte ? *byte : uint8_t(0), e.value, count(), 0});
    } else if (e.kind == Input::pointer_write) {
        if (std::optional<uint32_t> at = probe.first_covered(e.address, e.units)) {
            const uint8_t* byte = machine_.memory_block(*at, 1);
            uint8_t value = e.payload->bytes[*at - e.address];
            if (byte != nullptr && value != *byte) probe.add(ByteWrite{ByteWrite::By::program, *at, *byte, value, count(), 0});
        }
    }
}

// Replays the stretch from kept state `kept` up to input `to` with the probe.
std::optional<MachineHistory::FoundWrite> MachineHistory::replay_with_probe(std::size_t kept, uint64_t to,
                                                                            Probe& probe) {
    ScriptEngine& engine = machine_.siop().engine();
    restore(kept_[kept]);
    engine.set_probes(&probe, &probe);
    for (uint64_t k = kept_[kept].entry; k < to; ++k) {
        const Entry& e = entry_at(k);
        probe.at_input(k);
        if (probe.program_writes) note_program_write(e, probe);
        replay(e);
    }
    engine.set_probes(nullptr, nullptr);
    return probe.last();
}

// Just after a write: after the program's input, or after the chip's instruction
// (before the fetch of the next, or before the program's next write into the byte,
// whichever comes first; the chip's own bytes that a pointer write brings along are
// not the program's). Just before a fetch: where the chip had fetched that many.
void MachineHistory::settle_after(const FoundWrite& found) {
    if (found.fetch) {
        auto it = std::upper_bound(log_.begin(), log_.end(), found.write.instructions,
                                   [](uint64_t t, const Entry& e) { return t < e.after; });
        go_to(first_entry_ + uint64_t(it - log_.begin()), found.write.instructions);
        return;
    }
    if (found.write.by != ByteWrite::By::chip) {
        go_to(found.entry + 1, std::nullopt);
        return;
    }
    uint64_t instruction = found.write.instructions;
    uint32_t address = found.write.address;
    for (uint64_t k = found.entry; k < end_entry(); ++k) {
        const Entry& e = entry_at(k);
        bool program_write = e.kind == Input::mem_write ||
                             (e.kind == Input::pointer_write && e.payload->bytes[address - e.address] != found.write.new_value);
        if (k > found.entry && writes_byte(e, address) && program_write) {
            go_to(k, std::nullopt);
            return;
        }
        if (e.after > instruction) {
            go_to(k, instruction);
            return;
        }
    }
    go_to(end_entry(), std::nullopt);
}

// The machine to what the search found, said in the trace as a step back.
void MachineHistory::land_on(const FoundWrite& found, uint64_t from) {
    uint64_t kept_at = latest_kept_at_or_before(found.entry)->machine.instructions();
    settle_after(found);
    last_rerun_ = count() - kept_at;
    mark_trace(from, count(), kept_at);
}

// ---- back to the last stop ----

void MachineHistory::mark_stop() {
    log_pointer_writes();
    if (!stop_marks_.empty() && stop_marks_.back().entry == end_entry()) return;
    stop_marks_.push_back(StopMark{end_entry(), count()});
}

// A stop is reached through the inputs from a state before it: once they are gone, so
// is the stop.
void MachineHistory::forget_unreachable_stops() {
    while (!stop_marks_.empty() && kept_index_at_or_before(stop_marks_.front().entry) == no_kept)
        stop_marks_.pop_front();
}

// From the latest stretch back to the latest start, each replayed with probes on the
// breakpoints' fetches and the watches' writes; the last hit found is where it goes.
// Standing at a breakpoint's stop, that breakpoint's own fetch is not a hit.
BackResult MachineHistory::back_to_last_stop(const std::vector<uint32_t>& breakpoints) {
    uint64_t now = count(), end = end_entry();
    std::size_t start = no_kept;
    for (std::size_t k = kept_.size(); k-- > 0 && start == no_kept;)
        if (kept_[k].start_mark && kept_[k].entry < end && kept_[k].machine.instructions() < now) start = k;
    if (start != no_kept && now - kept_[start].machine.instructions() > limits_.instructions)
        return BackResult::no_earlier_state;
    bool at_stop = !stop_marks_.empty() && stop_marks_.back().instructions == now;
    Probe probe(watches_, breakpoints, machine_.siop().engine());
    probe.fetch_below = at_stop && now > 0 ? now - 1 : now;
    probe.write_below = now;
    probe.program_writes = false;
    ProgramsScreen screen = programs_screen();
    std::optional<FoundWrite> found;
    std::size_t lowest = no_kept;
    {
        ReplaySilence silence(machine_);
        for (std::size_t k = kept_.size(); k-- > 0 && !found;) {
            if (!replayable(kept_[k]) || (start != no_kept && k < start)) break;
            lowest = k;
            found = replay_with_probe(k, k + 1 < kept_.size() ? kept_[k + 1].entry : end, probe);
        }
        if (!found && lowest != no_kept) replay_forward(lowest, end);  // as it stood
    }
    if (found) land_on(*found, now);
    if (lowest != no_kept) keep_the_programs(screen);
    if (found) return BackResult::done;
    return start != no_kept ? back_to_last_start() : BackResult::no_earlier_state;
}

// ---- who wrote this byte ----

// From the latest stretch back, the stretches that may hold a write into the byte.
// `lowest_restored`: the earliest kept state the search restored (no_kept for none);
// `searched_all`: the history still holds everything since it began.
std::optional<MachineHistory::FoundWrite> MachineHistory::search_writes(uint32_t physical,
                                                                        std::size_t& lowest_restored,
                                                                        bool& searched_all) {
    Probe probe({WatchRange{physical, 1}}, {}, machine_.siop().engine());
    if (last_answer_ && last_answer_->address == physical) probe.before = last_answer_->found;
    uint64_t bound = probe.before ? probe.before->entry + 1 : end_entry();
    WrittenPages open_stretch = machine_.siop().engine().pages_written();
    std::size_t page = physical / written_page_size;
    lowest_restored = no_kept;
    searched_all = !dropped_;
    for (std::size_t k = kept_.size(); k-- > 0;) {
        if (!replayable(kept_[k])) {
            searched_all = false;
            break;
        }
        uint64_t from = kept_[k].entry;
        uint64_t to = std::min(k + 1 < kept_.size() ? kept_[k + 1].entry : end_entry(), bound);
        if (from >= to) continue;
        const WrittenPages& chip = k + 1 < kept_.size() ? kept_[k].chip_pages : open_stretch;
        if (!chip.test(page) && !program_writes_in(from, to, physical)) continue;
        lowest_restored = k;
        if (std::optional<FoundWrite> found = replay_with_probe(k, to, probe)) return found;
    }
    return std::nullopt;
}

ByteWriteAnswer MachineHistory::answer_about(uint32_t physical, bool go_there) {
    ByteWriteAnswer answer;
    if (machine_.memory_block(physical, 1) == nullptr) {
        answer.result = ByteWriteAnswer::Result::not_memory;
        return answer;
    }
    log_pointer_writes();  // the program's latest writes are inputs like the others
    uint64_t now = count(), end = end_entry();
    ProgramsScreen screen = programs_screen();
    std::size_t lowest = no_kept;
    bool searched_all = true;
    std::optional<FoundWrite> found;
    {
        ReplaySilence silence(machine_);
        found = search_writes(physical, lowest, searched_all);
        if ((!found || !go_there) && lowest != no_kept) replay_forward(lowest, end);  // as it stood
    }
    if (!found) {
        answer.result = searched_all ? ByteWriteAnswer::Result::before_history : ByteWriteAnswer::Result::further_back;
    } else {
        answer.result = ByteWriteAnswer::Result::found;
        answer.write = found->write;
        if (go_there) {
            land_on(*found, now);
            last_answer_ = LastAnswer{physical, *found};
        }
    }
    if (lowest != no_kept) keep_the_programs(screen);
    return answer;
}

ByteWriteAnswer MachineHistory::find_last_write(uint32_t physical) { return answer_about(physical, false); }

ByteWriteAnswer MachineHistory::back_to_last_write(uint32_t physical) { return answer_about(physical, true); }

} // namespace zintu::sim
