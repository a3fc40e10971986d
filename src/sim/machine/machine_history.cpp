#include "sim/machine/machine_history.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "sim/machine/machine.h"
#include "sim/scsi/bus_monitor.h"
#include "sim/watch/script_trace.h"
#include "sim/machine/replay_silence.h"
#include "sim/machine/state_access.h"

namespace zintu::sim {

namespace {

constexpr uint32_t page_size = MachineState::page_size;
// What the program shows: the 80 x 25 cells at the start of video memory.
constexpr uint32_t screen_page = Machine::video_start / page_size;

template <typename Each>
void for_each_target(Machine& machine, Each each) {
    for (int id = 0; id < ScsiBus::id_count; ++id)
        if (Target* disk = machine.target(id)) each(*disk);
}

} // namespace

MachineHistory::MachineHistory(Machine& machine, Limits limits)
    : machine_(machine), limits_(limits), shadow_(std::size_t(pages) * page_size) {
    for_each_target(machine_, [&](Target& disk) { disk.set_block_write_observer(&undo_); });
    start_new();
}

MachineHistory::~MachineHistory() {
    for_each_target(machine_, [](Target& disk) { disk.set_block_write_observer(nullptr); });
}

std::size_t MachineHistory::payload_bytes(const Payload& p) {
    return sizeof(Payload) + p.bytes.size() + p.program.size() * 64 + p.watches.size() * sizeof(WatchRange);
}

std::size_t MachineHistory::entry_bytes(const Entry& e) {
    return sizeof(Entry) + (e.payload ? payload_bytes(*e.payload) : 0);
}

uint64_t MachineHistory::count() const { return machine_.siop().engine().instructions(); }

uint64_t MachineHistory::instructions() const { return count(); }

// ---- the program's side ----

uint8_t MachineHistory::port_read(uint16_t port) {
    before_input();
    uint8_t value = machine_.port_read(port);
    log(Entry{Input::port_read, value, port, 0, count(), count(), nullptr});
    return value;
}

void MachineHistory::port_write(uint16_t port, uint8_t value) {
    before_input();
    uint64_t before = count();
    machine_.port_write(port, value);
    log(Entry{Input::port_write, value, port, 0, before, count(), nullptr});
}

uint8_t MachineHistory::mem_read(uint32_t physical) {
    if (in_handed_out_page(physical)) log_pointer_writes();  // the byte read must be in the log
    before_input();
    uint8_t value = machine_.mem_read(physical);
    log(Entry{Input::mem_read, value, physical, 0, count(), count(), nullptr});
    return value;
}

void MachineHistory::mem_write(uint32_t physical, uint8_t value) {
    if (in_handed_out_page(physical)) log_pointer_writes();
    before_input();
    uint64_t before = count();
    machine_.mem_write(physical, value);
    log(Entry{Input::mem_write, value, physical, 0, before, count(), nullptr});
}

void MachineHistory::advance(uint32_t units) {
    // Only a running chip reads memory in its time; a halted one (the program loading,
    // drawing, waiting for keys) leaves the pages to be compared when it next runs.
    if (machine_.siop().running()) log_pointer_writes();
    before_input();
    uint64_t before = count();
    machine_.advance(units);
    // A fetch limit of the driver's own (zintu-run's instruction limit) cut the time
    // short: replayed under the same limit, it stops at the same point.
    Input kind = machine_.siop().engine().at_fetch_limit() ? Input::advance_to_fetch : Input::advance;
    log(Entry{kind, 0, 0, units, before, count(), nullptr});
}

void MachineHistory::wait_for_key(uint32_t units) {
    if (machine_.siop().running()) advance(units);
}

uint8_t* MachineHistory::memory_block(uint32_t physical, uint32_t size) {
    uint8_t* block = machine_.memory_block(physical, size);
    if (block != nullptr && size != 0) watch(physical, size);
    return block;
}

std::string MachineHistory::take_notice() { return machine_.take_notice(); }

WriteWatchPort* MachineHistory::write_watch_port() { return machine_.write_watch_port() != nullptr ? this : nullptr; }

void MachineHistory::set_write_watches(const WatchRange* ranges, size_t n) {
    before_input();
    machine_.set_write_watches(ranges, n);
    watches_.assign(ranges, ranges + n);
    auto payload = std::make_shared<Payload>();
    payload->watches = watches_;
    log(Entry{Input::watches, 0, 0, 0, count(), count(), std::move(payload)});
}

std::optional<WatchHit> MachineHistory::write_watch_hit() const { return machine_.write_watch_hit(); }

MachineHistory::ProgramsScreen MachineHistory::programs_screen() {
    static_assert(Machine::screen_page_bytes == page_size);
    const uint8_t* cells = machine_.memory_block(screen_page * page_size, page_size);
    ProgramsScreen screen{std::vector<uint8_t>(cells, cells + page_size), std::vector<uint64_t>(page_size)};
    for (uint32_t k = 0; k < page_size; ++k) screen.chip_wrote_at[k] = machine_.chip_wrote_screen_at(k);
    return screen;
}

// After going back: the screen the program shows and the watches it set stay its own.
// What the chip wrote into the screen's page after the point went back with the
// machine: those bytes are the machine's as they stood there.
void MachineHistory::keep_the_programs(const ProgramsScreen& screen) {
    watch(screen_page * page_size, page_size);
    resync_shadows();
    uint8_t* cells = machine_.memory_block(screen_page * page_size, page_size);
    uint64_t now = count();
    for (uint32_t k = 0; k < page_size; ++k)
        if (screen.chip_wrote_at[k] <= now) cells[k] = screen.cells[k];
    machine_.forget_chip_screen_writes_after(now);
    std::vector<WatchRange> watched = watches_;
    set_write_watches(watched.data(), watched.size());
}

void MachineHistory::before_input() {
    const Kept& last = kept_.back();
    if (count() - last.machine.instructions() >= limits_.instructions_between_states ||
        end_entry() - last.entry >= limits_.inputs_between_states)
        keep_state(false);
}

void MachineHistory::log(Entry entry) {
    if (last_answer_ && (entry.after != entry.before || writes_byte(entry, last_answer_->address))) last_answer_.reset();
    log_bytes_ += entry_bytes(entry);
    log_.push_back(std::move(entry));
    if (held_bytes() > limits_.bytes) trim();
}

bool MachineHistory::writes_byte(const Entry& e, uint32_t physical) {
    if (e.kind == Input::mem_write) return e.address == physical;
    return e.kind == Input::pointer_write && physical - e.address < e.units;
}

// ---- pointer writes ----

// A page once handed out is compared from then on: the program may keep the pointer
// (a load writes the image through one for as long as it reads).
void MachineHistory::watch(uint32_t physical, uint32_t size) {
    uint32_t first = physical / page_size, last = (physical + size - 1) / page_size;
    for (uint32_t page = first; page <= last && page < pages; ++page) {
        if (handed_out_[page]) continue;
        const uint8_t* now = machine_.memory_block(page * page_size, page_size);
        if (now == nullptr) continue;
        std::memcpy(&shadow_[std::size_t(page) * page_size], now, page_size);
        handed_out_[page] = true;
        handed_out_list_.push_back(page);
    }
}

// Each page handed out, as far as it changed since it was last compared: one write of
// the bytes from the first changed to the last. (What the chip itself wrote there comes
// along; written again on a re-run, it is the same.)
void MachineHistory::log_pointer_writes() {
    for (uint32_t page : handed_out_list_) {
        uint8_t* now = machine_.memory_block(page * page_size, page_size);
        uint8_t* was = &shadow_[std::size_t(page) * page_size];
        if (std::memcmp(now, was, page_size) == 0) continue;
        uint32_t first = 0, last = page_size - 1;
        while (now[first] == was[first]) ++first;
        while (now[last] == was[last]) --last;
        auto payload = std::make_shared<Payload>();
        payload->bytes.assign(now + first, now + last + 1);
        log(Entry{Input::pointer_write, 0, page * page_size + first, last - first + 1, count(), count(),
                  std::move(payload)});
        std::memcpy(was + first, now + first, last - first + 1);
    }
}

bool MachineHistory::in_handed_out_page(uint32_t physical) const {
    uint32_t page = physical / page_size;
    return page < pages && handed_out_[page];
}

void MachineHistory::resync_shadows() {
    for (uint32_t page : handed_out_list_)
        std::memcpy(&shadow_[std::size_t(page) * page_size], machine_.memory_block(page * page_size, page_size), page_size);
}

// ---- kept states ----

std::vector<std::shared_ptr<const void>> MachineHistory::save_participants() const {
    std::vector<std::shared_ptr<const void>> saved;
    for (const HistoryParticipant& p : history_participants()) saved.push_back(p.save());
    return saved;
}

void MachineHistory::restore_participants(const std::vector<std::shared_ptr<const void>>& saved) {
    const auto& participants = history_participants();
    for (std::size_t k = 0; k < saved.size() && k < participants.size(); ++k) participants[k].restore(saved[k].get());
}

// `pages_from`: a state of an ended history whose unchanged pages the first state of a
// new one may share (sharing saves copying them; the new state still counts them).
void MachineHistory::keep_state(bool start_mark, const MachineState* pages_from) {
    log_pointer_writes();
    if (!kept_.empty() && kept_.back().entry == end_entry()) {  // nothing happened since
        kept_.back().start_mark |= start_mark;
        return;
    }
    ScriptEngine& engine = machine_.siop().engine();
    if (!kept_.empty()) kept_.back().chip_pages = engine.pages_written();
    engine.clear_pages_written();
    const MachineState* previous = kept_.empty() ? nullptr : &kept_.back().machine;
    Kept kept;
    kept.entry = end_entry();
    kept.machine = MachineState::capture(machine_, previous != nullptr ? previous : pages_from);
    kept.program = save_participants();
    kept.undo_mark = undo_.end();
    kept.start_mark = start_mark;
    kept.bytes = kept.machine.own_bytes(previous) + kept.machine.fixed_bytes();
    kept_bytes_ += kept.bytes;
    kept_.push_back(std::move(kept));
    trim();
}

void MachineHistory::start_new() {
    resync_shadows();  // the first kept state holds what was written so far
    std::optional<MachineState> ended;
    if (!kept_.empty()) ended = kept_.back().machine;
    first_entry_ = end_entry();
    log_.clear();
    log_bytes_ = 0;
    kept_.clear();
    kept_bytes_ = 0;
    undo_.clear();
    went_back_ = false;
    stop_marks_.clear();
    last_answer_.reset();
    dropped_ = false;
    keep_state(false, ended ? &*ended : nullptr);
}

void MachineHistory::mark_start() {
    keep_state(true);
    if (went_back_) {
        went_back_ = false;
        if (ScriptTrace* trace = StateAccess::trace(machine_))
            trace->line("          forward again from instruction " + std::to_string(count()));
    }
}

void MachineHistory::program_state_changed() {
    log_pointer_writes();
    auto payload = std::make_shared<Payload>();
    payload->program = save_participants();
    log(Entry{Input::program_state, 0, 0, 0, count(), count(), std::move(payload)});
}

// ---- going back ----

BackResult MachineHistory::step_back() {
    uint64_t now = count();
    return now == 0 ? BackResult::no_earlier_state : back_to_instruction(now - 1);
}

BackResult MachineHistory::back_instructions(uint64_t n) {
    if (n == 0) return BackResult::done;
    uint64_t now = count();
    return n > now ? BackResult::no_earlier_state : back_to_instruction(now - n);
}

BackResult MachineHistory::look_back_instructions(uint64_t n) {
    undo_.keep_blocks_as_they_stand();
    BackResult result = back_instructions(n);
    undo_.put_kept_blocks_back();
    return result;
}

// To just before the fetch that took the count past `target`: inside the input during
// which it went from `target` on.
BackResult MachineHistory::back_to_instruction(uint64_t target) {
    uint64_t now = count();
    if (now - target > limits_.instructions) return BackResult::no_earlier_state;
    auto it = std::upper_bound(log_.begin(), log_.end(), target,
                               [](uint64_t t, const Entry& e) { return t < e.after; });
    if (it == log_.end() || it->before > target) return BackResult::no_earlier_state;
    uint64_t index = first_entry_ + uint64_t(it - log_.begin());
    const Kept* kept = latest_kept_at_or_before(index);
    if (kept == nullptr) return BackResult::no_earlier_state;

    ProgramsScreen screen = programs_screen();
    uint64_t kept_at = kept->machine.instructions();
    go_to(index, target);
    last_rerun_ = target - kept_at;
    mark_trace(now, target, kept_at);
    keep_the_programs(screen);
    return BackResult::done;
}

void MachineHistory::go_to(uint64_t index, std::optional<uint64_t> cut) {
    std::size_t kept = kept_index_at_or_before(index);
    Entry cut_entry, pause{Input::pause, 0, 0, 0, 0, 0, nullptr};
    if (cut) {
        cut_entry = entry_at(index);
        cut_entry.kind = Input::advance_to_fetch;
        cut_entry.after = *cut;
        pause.before = pause.after = *cut;
    }
    {
        ReplaySilence silence(machine_);
        replay_forward(kept, index);
        if (cut) {
            replay(cut_entry);
            replay(pause);
        }
    }
    if (index < end_entry()) truncate(index);
    if (cut) {
        log(cut_entry);
        log(pause);
    }
}

// Restores a kept state and replays the inputs after it up to `to`; the pages the chip
// writes are counted from each kept state on, as they were the first time.
void MachineHistory::replay_forward(std::size_t from_kept, uint64_t to) {
    restore(kept_[from_kept]);
    std::size_t next = from_kept + 1;
    for (uint64_t k = kept_[from_kept].entry; k < to; ++k) {
        for (; next < kept_.size() && kept_[next].entry <= k; ++next)
            if (kept_[next].entry == k) machine_.siop().engine().clear_pages_written();
        replay(entry_at(k));
    }
}

BackResult MachineHistory::back_to_last_start() {
    uint64_t end = end_entry(), now = count();
    for (auto it = kept_.rbegin(); it != kept_.rend(); ++it) {
        // A start where the machine already stands (the reads after going back to it
        // were logged since) is not one to go back to: the one before it is.
        if (!it->start_mark || it->entry >= end || it->machine.instructions() >= now) continue;
        if (now - it->machine.instructions() > limits_.instructions) return BackResult::no_earlier_state;
        ProgramsScreen screen = programs_screen();
        uint64_t entry = it->entry;
        {
            ReplaySilence silence(machine_);
            restore(*it);
        }
        if (entry < first_entry_) forget_inputs_from(entry);  // its inputs were dropped: none follow it now
        truncate(entry);
        last_rerun_ = 0;
        uint64_t target = count();
        mark_trace(now, target, target);
        keep_the_programs(screen);
        return BackResult::done;
    }
    return BackResult::no_earlier_state;
}

const MachineHistory::Kept* MachineHistory::latest_kept_at_or_before(uint64_t entry) const {
    std::size_t k = kept_index_at_or_before(entry);
    return k == no_kept ? nullptr : &kept_[k];
}

std::size_t MachineHistory::kept_index_at_or_before(uint64_t entry) const {
    for (std::size_t k = kept_.size(); k-- > 0;)
        if (kept_[k].entry <= entry) return replayable(kept_[k]) ? k : no_kept;
    return no_kept;
}

void MachineHistory::restore(const Kept& kept) {
    kept.machine.restore(machine_);
    machine_.siop().engine().clear_pages_written();
    undo_.undo_to(kept.undo_mark);
    restore_participants(kept.program);
}

void MachineHistory::replay(const Entry& e) {
    ScriptEngine& engine = machine_.siop().engine();
    switch (e.kind) {
    case Input::port_read:
        if (machine_.port_read(uint16_t(e.address)) != e.value) ++divergences_;
        break;
    case Input::port_write: machine_.port_write(uint16_t(e.address), e.value); break;
    case Input::mem_read:
        if (machine_.mem_read(e.address) != e.value) ++divergences_;
        break;
    case Input::mem_write: machine_.mem_write(e.address, e.value); break;
    case Input::advance: machine_.advance(e.units); break;
    case Input::advance_to_fetch:
        engine.set_fetch_limit(e.after);
        machine_.advance(e.units);
        engine.lift_fetch_limit();
        break;
    case Input::pause: StateAccess::pause_chip(machine_.siop()); break;
    case Input::pointer_write:
        std::memcpy(machine_.memory_block(e.address, e.units), e.payload->bytes.data(), e.units);
        break;
    case Input::program_state: restore_participants(e.payload->program); break;
    case Input::watches: machine_.set_write_watches(e.payload->watches.data(), e.payload->watches.size()); break;
    }
    if (count() != e.after) ++divergences_;
}

void MachineHistory::forget_inputs_from(uint64_t entry) {
    log_.clear();
    log_bytes_ = 0;
    first_entry_ = entry;
}

// The inputs from `entry` on and the states kept after them are no longer the past.
void MachineHistory::truncate(uint64_t entry) {
    while (end_entry() > entry) {
        log_bytes_ -= entry_bytes(log_.back());
        log_.pop_back();
    }
    while (kept_.back().entry > entry) {
        kept_bytes_ -= kept_.back().bytes;
        kept_.pop_back();
    }
    while (!stop_marks_.empty() && stop_marks_.back().entry > entry) stop_marks_.pop_back();
    last_answer_.reset();
    went_back_ = true;
}

void MachineHistory::mark_trace(uint64_t from, uint64_t to, uint64_t kept_at) {
    ScriptTrace* trace = StateAccess::trace(machine_);
    if (trace == nullptr) return;
    std::string text = "          step back: to instruction " + std::to_string(to) + " from " + std::to_string(from);
    if (to > kept_at)
        text += "; instructions " + std::to_string(kept_at + 1) + "-" + std::to_string(to) +
                " re-run untraced from the state kept at " + std::to_string(kept_at);
    trace->line(text);
}

} // namespace zintu::sim
