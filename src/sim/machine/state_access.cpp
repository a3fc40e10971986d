#include "sim/machine/state_access.h"

#include "sim/machine/state_hash.h"

namespace zintu::sim {

StateAccess::ChipCopy StateAccess::copy_chip(Siop& chip) { return ChipCopy{chip.state_, chip.engine_.state_}; }

void StateAccess::restore_chip(Siop& chip, const ChipCopy& c) {
    chip.state_ = c.chip;
    chip.engine_.state_ = c.engine;
    chip.engine_.decoded_.memory_may_have_changed();  // memory may hold other words than it decoded
}

void StateAccess::pause_chip(Siop& chip) {
    if (!chip.state_.running) return;
    chip.state_.running = false;
    chip.engine_.state_.credit = 0;
    chip.engine_.state_.waited = 0;
}

// The lines and who holds them come back; the monitor installed now stays, and is
// told the lines as they are again.
void StateAccess::restore_bus(ScsiBus& bus, const BusCopy& copy) {
    BusMonitor* monitor = bus.monitored_ ? bus.monitor_ : nullptr;
    std::array<ScsiTarget*, ScsiBus::id_count> targets = bus.targets_;
    bus = copy.bus;
    bus.targets_ = targets;
    bus.set_monitor(monitor);
}

std::vector<StateAccess::TargetCopy> StateAccess::copy_targets(Machine& machine) {
    std::vector<TargetCopy> copies;
    for (int id = 0; id < ScsiBus::id_count; ++id)
        if (Target* disk = machine.target(id)) copies.push_back(TargetCopy{id, disk->state()});
    return copies;
}

void StateAccess::restore_targets(Machine& machine, const std::vector<TargetCopy>& copies) {
    for (const TargetCopy& copy : copies)
        if (Target* disk = machine.target(copy.id)) disk->restore(copy.state);
}

std::size_t StateAccess::target_bytes(const TargetCopy& copy) {
    const TargetState& s = copy.state;
    std::size_t bytes = sizeof copy + s.bytes.capacity() + s.message.capacity() + s.last_sent.capacity();
    for (const auto& m : s.owed) bytes += m.capacity() + sizeof m;
    bytes += s.disconnected.capacity() * sizeof(TargetCommand) + s.fault_uses.capacity() * 4;
    return bytes;
}

namespace {

template <typename T>
void feed_value(const StateAccess::Feed& feed, const T& v) {
    static_assert(std::is_trivially_copyable_v<T>);
    feed(&v, sizeof v);
}

} // namespace

void StateAccess::hash_chip(Siop& chip, const Feed& feed) {
    // Where the chip was last started is how it came here, not what it does next: a run
    // gone back and started again midway stands where the first run stood.
    Siop::State state = chip.state_;
    state.start_address = 0;
    hash_state(feed, state);
    hash_state(feed, chip.engine_.state_);
}

void StateAccess::hash_bus(ScsiBus& bus, const Feed& feed) {
    // The lines' value whole, but for the times in it, left out as the machine's is.
    ScsiBus::State lines = bus.state();
    lines.time = 0;
    lines.reselection_started = 0;
    hash_state(feed, lines);
}

void StateAccess::hash_targets(Machine& machine, const Feed& feed) {
    for (int id = 0; id < ScsiBus::id_count; ++id) {
        Target* disk = machine.target(id);
        if (disk == nullptr) continue;
        feed_value(feed, id);
        // When a reselection is due is time, left out as the machine's is: only whether one is.
        TargetState s = disk->state();
        if (s.reselect_at != ScsiTarget::never) s.reselect_at = 0;
        hash_state(feed, s);
        // Every block of its medium.
        DiskStorage& storage = disk->storage();
        std::vector<uint8_t> block(storage.block_length());
        for (uint64_t lba = 0; lba < storage.block_count(); ++lba) {
            bool read = storage.read_block(lba, block.data());
            feed_value(feed, read);
            if (read) feed(block.data(), block.size());
        }
    }
}

} // namespace zintu::sim
