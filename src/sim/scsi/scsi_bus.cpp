#include "sim/scsi/scsi_bus.h"

#include <algorithm>
#include <utility>

#include "sim/scsi/bus_monitor.h"
#include "sim/scsi/scsi_target.h"

namespace zintu::sim {

namespace {

int lowest_id(uint8_t mask) {
    for (int id = 0; id < ScsiBus::id_count; ++id)
        if (mask & (1u << id)) return id;
    return -1;
}

int highest_id(uint8_t mask) {
    for (int id = ScsiBus::id_count - 1; id >= 0; --id)
        if (mask & (1u << id)) return id;
    return -1;
}

} // namespace

ScsiBus::ScsiBus() : monitor_(&no_bus_monitor()) {}

void ScsiBus::attach(uint8_t id, ScsiTarget& target) {
    targets_[id & 7] = &target;
    target.attached(*this, id & 7);
}

void ScsiBus::detach(uint8_t id) {
    if (connected_id_ == (id & 7)) {
        connected_id_ = -1;
        ++frees_;
    }
    targets_[id & 7] = nullptr;
}

void ScsiBus::reset() {
    if (monitored_) {
        flush_transfer();
        BusEvent event;
        event.kind = BusEventKind::bus_reset;
        tell(std::move(event));
        monitor_->lines_changed(time_, BusLines{control_lines(), data_lines(), true});
    }
    for (ScsiTarget* target : targets_)
        if (target != nullptr) target->reset();
    reset_lines();
}

void ScsiBus::reset_by_target(int id) {
    if (monitored_) {
        flush_transfer();
        BusEvent event;
        event.kind = BusEventKind::bus_reset;
        event.target = id;
        tell(std::move(event));
        monitor_->lines_changed(time_, BusLines{control_lines(), data_lines(), true});
    }
    for (ScsiTarget* target : targets_)
        if (target != nullptr) target->reset_by_target();
    reset_by_target_ = true;
    reset_lines();
}

bool ScsiBus::take_reset_by_target() {
    bool was = reset_by_target_;
    reset_by_target_ = false;
    return was;
}

void ScsiBus::reset_lines() {
    connected_id_ = -1;
    ++frees_;
    reselecting_id_ = -1;
    reselection_ids_ = 0;
    atn_ = false;
    ack_ = false;
    target_acknowledged_ = false;
    selecting_ = false;
    selection_ids_ = 0;
    initiator_data_ = 0;
    message_bytes_.clear();
    disconnect_message_ = false;
    if (monitored_) {
        told_control_ = uint8_t(~control_lines());  // RST fell: the lines are told again
        observe();
    }
}

// Of several IDs in the mask the highest answers, as it has the highest priority on
// the bus. The initiator's own ID never answers its own selection. ATN that the
// initiator already holds (SET ATN) is on the bus during the selection too.
bool ScsiBus::select(uint8_t target_id_mask, uint8_t initiator_id_mask, bool attention) {
    if (connected() || reselecting()) return false;
    attention = attention || atn_;
    atn_ = attention;
    ack_ = false;
    target_acknowledged_ = false;
    uint8_t wanted = target_id_mask & uint8_t(~initiator_id_mask);
    if (monitored_) {
        BusEvent arbitration;
        arbitration.kind = BusEventKind::arbitration;
        arbitration.initiator = highest_id(initiator_id_mask);
        tell(std::move(arbitration));
        BusEvent selection;
        selection.kind = BusEventKind::selection;
        selection.initiator = highest_id(initiator_id_mask);
        selection.target = highest_id(wanted);
        selection.attention = attention;
        tell(std::move(selection));
    }
    for (int id = id_count - 1; id >= 0; --id) {
        if (!(wanted & (1u << id)) || targets_[id] == nullptr) continue;
        if (!targets_[id]->answers_selection()) break;
        selecting_ = false;
        selection_ids_ = 0;
        connected_id_ = id;
        by_reselection_ = false;
        const int initiator = highest_id(initiator_id_mask);
        targets_[id]->selected(attention, initiator < 0 ? uint8_t(0) : uint8_t(1u << initiator));
        after_target_call(id);
        return true;
    }
    selecting_ = true;
    selection_ids_ = target_id_mask | initiator_id_mask;
    observe();
    return false;
}

void ScsiBus::end_selection() {
    if (monitored_ && selecting_) {
        BusEvent event;
        event.kind = BusEventKind::selection_timeout;
        event.initiator = highest_id(selection_ids_);
        event.target = lowest_id(selection_ids_);
        tell(std::move(event));
    }
    selecting_ = false;
    selection_ids_ = 0;
    start_due_reselection();
    observe();
}

void ScsiBus::set_attention(bool asserted) {
    atn_ = asserted;
    if (ScsiTarget* target = connected_target()) target->set_attention(asserted);
    observe();
}

void ScsiBus::set_initiator_data(uint8_t byte) {
    initiator_data_ = byte;
    observe();
}

// ACK only means something to a target that is asking for a byte; asserted at any
// other moment it is just a line the initiator holds.
void ScsiBus::acknowledge() {
    if (ack_) return;
    ack_ = true;
    ScsiTarget* target = connected_target();
    if (target == nullptr || !target->requesting()) {
        observe();
        return;
    }
    target_acknowledged_ = true;
    if (monitored_) record_byte(is_input(target->phase()) ? target->data() : initiator_data_, target->phase());
    const bool in = is_input(target->phase());
    target->acknowledge(in ? 0 : initiator_data_, !in && initiator_parity_bad_);
    after_target_call(connected_id_);
}

void ScsiBus::release_acknowledge() {
    if (!ack_) return;
    ack_ = false;
    if (!target_acknowledged_) {
        observe();
        return;
    }
    target_acknowledged_ = false;
    int id = connected_id_;
    if (ScsiTarget* target = connected_target()) target->release_acknowledge();
    after_target_call(id);
}

// What a target did when called: it may have left the bus or driven RST.
void ScsiBus::after_target_call(int id) {
    if (id >= 0 && targets_[id] != nullptr && targets_[id]->drives_reset()) return reset_by_target(id);
    notice_bus_free();
    observe();
}

// ---- reselection ----

void ScsiBus::advance_to(uint64_t time) {
    time_ = std::max(time_, time);
    if (reselecting() && time_ >= reselection_started_ + reselection_timeout_units) {
        ScsiTarget* target = targets_[reselecting_id_];
        reselecting_id_ = -1;
        reselection_ids_ = 0;
        if (target != nullptr) target->reselection_timed_out();
        observe();
    }
    start_due_reselection();
}

// A free bus is arbitrated for by the targets whose reselection is due; the highest ID
// wins.
void ScsiBus::start_due_reselection() {
    if (connected() || selecting_ || reselecting()) return;
    for (int id = id_count - 1; id >= 0; --id) {
        ScsiTarget* target = targets_[id];
        if (target == nullptr || target->reselection_due() > time_) continue;
        reselecting_id_ = id;
        reselection_started_ = time_;
        reselection_ids_ = uint8_t(1u << id) | target->reselection_initiator();
        if (monitored_) {
            BusEvent arbitration;
            arbitration.kind = BusEventKind::arbitration;
            arbitration.initiator = id;
            tell(std::move(arbitration));
            BusEvent event;
            event.kind = BusEventKind::reselection;
            event.target = id;
            event.initiator = highest_id(target->reselection_initiator());
            tell(std::move(event));
        }
        observe();
        return;
    }
}

// While the bus is taken, its freeing starts what is due; nothing waits for a time.
uint64_t ScsiBus::next_event_time() const {
    if (reselecting()) return reselection_started_ + reselection_timeout_units;
    if (connected() || selecting_) return ScsiTarget::never;
    uint64_t next = ScsiTarget::never;
    for (ScsiTarget* target : targets_)
        if (target != nullptr) next = std::min(next, target->reselection_due());
    return next;
}

bool ScsiBus::answer_reselection() {
    if (!reselecting()) return false;
    int id = reselecting_id_;
    reselecting_id_ = -1;
    reselection_ids_ = 0;
    connected_id_ = id;
    by_reselection_ = true;
    targets_[id]->reselected();
    after_target_call(id);
    return true;
}

bool ScsiBus::parity_error() const {
    ScsiTarget* target = connected_target();
    return target != nullptr && target->parity_error();
}

bool ScsiBus::transfer_mode_mismatch(uint8_t sxfer) const {
    ScsiTarget* target = connected_target();
    if (target == nullptr || !target->checks_transfer_mode()) return false;
    bool synchronous = target->synchronous_offset() != 0;
    return synchronous != ((sxfer & 0x0F) != 0);
}

void ScsiBus::report_fault(int target_id, const char* what) {
    if (!monitored_) return;
    BusEvent event;
    event.kind = BusEventKind::fault;
    event.target = target_id;
    event.text = what;
    tell(std::move(event));
}

bool ScsiBus::connected() const { return connected_target() != nullptr; }

int ScsiBus::connected_id() const { return connected() ? connected_id_ : -1; }

bool ScsiBus::requesting() const {
    ScsiTarget* target = connected_target();
    return target != nullptr && target->requesting();
}

ScsiPhase ScsiBus::phase() const {
    ScsiTarget* target = connected_target();
    return target != nullptr ? target->phase() : ScsiPhase::data_out;
}

uint8_t ScsiBus::control_lines() const {
    uint8_t lines = 0;
    if (reselecting()) lines |= scsi_line::sel | scsi_line::io;
    if (ack_) lines |= scsi_line::ack;
    if (atn_) lines |= scsi_line::atn;
    if (selecting_) lines |= scsi_line::sel;
    if (ScsiTarget* target = connected_target()) {
        lines |= scsi_line::bsy | (static_cast<uint8_t>(target->phase()) & scsi_line::phase_lines);
        if (target->requesting()) lines |= scsi_line::req;
    }
    return lines;
}

uint8_t ScsiBus::data_lines() const {
    if (selecting_) return selection_ids_;
    if (reselecting()) return reselection_ids_;
    ScsiTarget* target = connected_target();
    if (target == nullptr) return 0;
    return is_input(target->phase()) ? target->data() : initiator_data_;
}

ScsiTarget* ScsiBus::connected_target() const {
    if (connected_id_ < 0) return nullptr;
    ScsiTarget* target = targets_[connected_id_];
    return target != nullptr && target->busy() ? target : nullptr;
}

// A target that let go of BSY has left the bus.
void ScsiBus::notice_bus_free() {
    if (connected_id_ >= 0 && connected_target() == nullptr) {
        connected_id_ = -1;
        ++frees_;
        start_due_reselection();
    }
}

// ---- snapshots ----

ScsiBus::State ScsiBus::state() const {
    return State{connected_id_, atn_, ack_, target_acknowledged_, selecting_, selection_ids_, initiator_data_,
                 time_, reselecting_id_, reselection_ids_, reselection_started_, reset_by_target_,
                 by_reselection_, initiator_parity_bad_, frees_};
}

void ScsiBus::restore(const State& s) {
    connected_id_ = s.connected_id;
    atn_ = s.atn;
    ack_ = s.ack;
    target_acknowledged_ = s.target_acknowledged;
    selecting_ = s.selecting;
    selection_ids_ = s.selection_ids;
    initiator_data_ = s.initiator_data;
    time_ = s.time;
    reselecting_id_ = s.reselecting_id;
    reselection_ids_ = s.reselection_ids;
    reselection_started_ = s.reselection_started;
    reset_by_target_ = s.reset_by_target;
    by_reselection_ = s.by_reselection;
    initiator_parity_bad_ = s.initiator_parity_bad;
    frees_ = s.frees;
    phase_bytes_.clear();
    message_bytes_.clear();
    if (monitored_) set_monitor(monitor_);
}

// ---- monitoring ----

void ScsiBus::set_monitor(BusMonitor* monitor) {
    monitor_ = monitor != nullptr ? monitor : &no_bus_monitor();
    monitored_ = monitor != nullptr;
    phase_bytes_.clear();
    message_bytes_.clear();
    told_id_ = connected_id();
    told_phase_ = phase();
    told_control_ = control_lines();
    told_data_ = data_lines();
    monitor_->lines_changed(time_, BusLines{told_control_, told_data_, false});
}

void ScsiBus::tell(BusEvent event) { monitor_->event(time_, event); }

// The phase a connection is in, and its end, are told as events; every other change
// only as lines.
void ScsiBus::observe_changes() {
    int id = connected_id();
    ScsiPhase now = phase();
    if (id != told_id_ || (id >= 0 && now != told_phase_)) {
        flush_transfer();
        if (told_id_ >= 0 && id < 0) {
            BusEvent left;
            left.kind = disconnect_message_ ? BusEventKind::disconnect : BusEventKind::bus_free;
            left.target = told_id_;
            tell(left);
            if (disconnect_message_) {
                left.kind = BusEventKind::bus_free;
                tell(left);
            }
            disconnect_message_ = false;
            message_bytes_.clear();
        }
        if (id >= 0) {
            BusEvent entered;
            entered.kind = BusEventKind::phase;
            entered.target = id;
            entered.phase = now;
            tell(std::move(entered));
            if (now != ScsiPhase::message_in && now != ScsiPhase::message_out) message_bytes_.clear();
        }
        told_id_ = id;
        told_phase_ = now;
    }
    uint8_t control = control_lines(), data = data_lines();
    if (control == told_control_ && data == told_data_) return;
    told_control_ = control;
    told_data_ = data;
    monitor_->lines_changed(time_, BusLines{control, data, false});
}

void ScsiBus::record_byte(uint8_t byte, ScsiPhase phase) {
    phase_bytes_.push_back(byte);
    if (phase != ScsiPhase::message_in && phase != ScsiPhase::message_out) return;
    message_bytes_.push_back(byte);
    if (!message_complete(message_bytes_)) return;
    bool inbound = phase == ScsiPhase::message_in;
    if (inbound) disconnect_message_ = message_bytes_.size() == 1 && message_bytes_[0] == 0x04;
    BusEvent event;
    event.kind = BusEventKind::message;
    event.target = connected_id();
    event.phase = phase;
    event.inbound = inbound;
    event.text = message_name(message_bytes_);
    event.bytes = std::move(message_bytes_);
    message_bytes_.clear();
    tell(std::move(event));
}

void ScsiBus::flush_transfer() {
    if (phase_bytes_.empty()) return;
    BusEvent event;
    event.kind = BusEventKind::transfer;
    event.target = told_id_;
    event.phase = told_phase_;
    event.inbound = is_input(told_phase_);
    event.bytes = std::move(phase_bytes_);
    phase_bytes_.clear();
    tell(std::move(event));
}

} // namespace zintu::sim
