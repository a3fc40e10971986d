#include "sim/machine/state_access.h"

namespace zintu::sim {

StateAccess::ChipCopy StateAccess::copy_chip(Siop& chip) {
    ChipCopy c;
    c.regs = chip.regs_;
    c.dstat_causes = chip.dstat_causes_;
    c.sstat0 = chip.sstat0_;
    c.abort_requested = chip.abort_requested_;
    c.sigp = chip.sigp_;
    c.scsi_fifo = chip.scsi_fifo_;
    c.scsi_fifo_count = chip.scsi_fifo_count_;
    c.input_latch = chip.input_latch_;
    c.latched_phase = chip.latched_phase_;
    c.running = chip.running_;
    c.held_in_reset = chip.held_in_reset_;
    c.start_address = chip.start_address_;
    c.engine = chip.engine_.state_;
    c.watch = chip.watch_;
    return c;
}

void StateAccess::restore_chip(Siop& chip, const ChipCopy& c) {
    chip.regs_ = c.regs;
    chip.dstat_causes_ = c.dstat_causes;
    chip.sstat0_ = c.sstat0;
    chip.abort_requested_ = c.abort_requested;
    chip.sigp_ = c.sigp;
    chip.scsi_fifo_ = c.scsi_fifo;
    chip.scsi_fifo_count_ = c.scsi_fifo_count;
    chip.input_latch_ = c.input_latch;
    chip.latched_phase_ = c.latched_phase;
    chip.running_ = c.running;
    chip.held_in_reset_ = c.held_in_reset;
    chip.start_address_ = c.start_address;
    chip.engine_.state_ = c.engine;
    chip.watch_ = c.watch;
    chip.engine_.decoded_.memory_may_have_changed();  // memory may hold other words than it decoded
}

void StateAccess::pause_chip(Siop& chip) {
    if (!chip.running_) return;
    chip.running_ = false;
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
        if (ScsiDisk* disk = machine.target(id)) copies.push_back(TargetCopy{id, disk->state()});
    return copies;
}

void StateAccess::restore_targets(Machine& machine, const std::vector<TargetCopy>& copies) {
    for (const TargetCopy& copy : copies)
        if (ScsiDisk* disk = machine.target(copy.id)) disk->restore(copy.state);
}

std::size_t StateAccess::target_bytes(const TargetCopy& copy) {
    const ScsiDisk::State& s = copy.state;
    std::size_t bytes = sizeof copy + s.bytes.capacity() + s.message.capacity() + s.last_sent.capacity();
    for (const auto& m : s.owed) bytes += m.capacity() + sizeof m;
    bytes += s.disconnected.capacity() * sizeof(ScsiDisk::Command) + s.fault_uses.capacity() * 4;
    return bytes;
}

namespace {

template <typename T>
void feed_value(const StateAccess::Feed& feed, const T& v) {
    static_assert(std::is_trivially_copyable_v<T>);
    feed(&v, sizeof v);
}

void feed_bytes(const StateAccess::Feed& feed, const std::vector<uint8_t>& bytes) {
    feed_value(feed, bytes.size());
    if (!bytes.empty()) feed(bytes.data(), bytes.size());
}

void feed_command(const StateAccess::Feed& feed, const ScsiDisk::Command& c) {
    feed_value(feed, c.lun);
    feed_value(feed, c.tag);
    feed_value(feed, c.initiator);
    feed_value(feed, c.order);
    feed_value(feed, c.stage);
    feed_bytes(feed, c.cdb);
    feed_value(feed, c.status);
    feed_value(feed, c.data_phase);
    feed_bytes(feed, c.data);
    feed_value(feed, c.block_transfer);
    feed_value(feed, c.medium_access);
    feed_value(feed, c.lba);
    feed_value(feed, c.blocks);
    feed_value(feed, c.blocks_this_connection);
    feed_value(feed, c.moved_since_save);
}

} // namespace

void StateAccess::hash_chip(Siop& chip, const Feed& feed) {
    ChipCopy c = copy_chip(chip);
    feed(c.regs.data(), c.regs.size());
    for (uint8_t v : {c.dstat_causes, c.sstat0, uint8_t(c.abort_requested), uint8_t(c.sigp), c.scsi_fifo_count,
                      c.input_latch, c.latched_phase, uint8_t(c.running), uint8_t(c.held_in_reset)})
        feed_value(feed, v);
    feed(c.scsi_fifo.data(), c.scsi_fifo_count);
    const ScriptEngine::State& e = c.engine;
    feed_value(feed, e.instructions);
    feed_value(feed, e.step);
    feed_value(feed, e.carry);
    feed_value(feed, e.w1);
    feed_value(feed, e.w2);
    feed_value(feed, e.address);
    feed_value(feed, e.destination);
    feed_value(feed, e.remaining);
    feed_value(feed, e.move_phase);
    feed_value(feed, e.first_byte);
}

void StateAccess::hash_bus(ScsiBus& bus, const Feed& feed) {
    feed_value(feed, bus.connected_id_);
    for (bool b : {bus.atn_, bus.ack_, bus.target_acknowledged_, bus.selecting_, bus.reset_by_target_})
        feed_value(feed, b);
    feed_value(feed, bus.selection_ids_);
    feed_value(feed, bus.initiator_data_);
    feed_value(feed, bus.reselecting_id_);
    feed_value(feed, bus.reselection_ids_);
}

void StateAccess::hash_targets(Machine& machine, const Feed& feed) {
    for (int id = 0; id < ScsiBus::id_count; ++id) {
        ScsiDisk* disk = machine.target(id);
        if (disk == nullptr) continue;
        feed_value(feed, id);
        const ScsiDisk::State& s = disk->state();
        for (bool b : {s.busy, s.req, s.atn, s.identified, s.disconnect_privilege, s.leave_after_messages,
                       s.disconnect_pending, s.busy_this_selection, s.parity_on_byte, s.drives_reset,
                       s.unit_attention})
            feed_value(feed, b);
        feed_value(feed, s.phase);
        feed_bytes(feed, s.bytes);
        feed_value(feed, s.index);
        feed_value(feed, s.expected);
        feed_value(feed, s.lun);
        feed_value(feed, s.tag);
        feed_value(feed, s.initiator);
        feed_bytes(feed, s.message);
        for (const auto& m : s.owed) feed_bytes(feed, m);
        feed_bytes(feed, s.last_sent);
        feed_command(feed, s.command);
        for (const auto& c : s.disconnected) feed_command(feed, c);
        feed_value(feed, s.reselect_at != ScsiTarget::never);  // when is time, left out as the machine's is
        feed_value(feed, s.arrivals);
        feed_value(feed, s.sense_key);
        feed_value(feed, s.sense_code);
        feed_value(feed, s.sync_offset);
        feed_value(feed, s.sync_period);
        feed_value(feed, s.selections);
        for (uint32_t u : s.fault_uses) feed_value(feed, u);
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
