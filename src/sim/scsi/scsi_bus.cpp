/*
 * Joins the initiator to the targets at IDs 0 to 7: it keeps the line state in s_, passes
 * selection, ATN and ACK to the target concerned, and works out the control and data lines from s_
 * and that target's answers. Selection, reselection and both edges of ACK, where they reach a
 * target, end in after_target_call, which turns RST driven by the target into a bus reset and a
 * dropped BSY into a free bus where due reselections may start. For the monitor, observe_changes
 * compares the present connection, phase and lines with the told_ fields and reports the
 * differences.
 */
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
    // The ID is cut to three bits, so 9 would land on 1, and a target already there is replaced.
    // The bus keeps just the address: the target must live until it is detached or replaced.
    targets_[id & 7] = &target;
    target.attached(*this, id & 7);
}

void ScsiBus::detach(uint8_t id) {
    if (s_.connected_id == (id & 7)) {
        s_.connected_id = -1;
        ++s_.frees;
    }
    targets_[id & 7] = nullptr;
}

void ScsiBus::reset() {
    if (monitored_) {
        // The bytes of the phase that RST cuts off are told first; left until reset_lines, they
        // would follow the reset event they came before.
        flush_transfer();
        BusEvent event;
        event.kind = BusEventKind::bus_reset;
        tell(std::move(event));
        monitor_->lines_changed(s_.time, BusLines{control_lines(), data_lines(), true});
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
        monitor_->lines_changed(s_.time, BusLines{control_lines(), data_lines(), true});
    }
    for (ScsiTarget* target : targets_)
        if (target != nullptr) target->reset_by_target();
    s_.reset_by_target = true;
    reset_lines();
}

bool ScsiBus::take_reset_by_target() {
    bool was = s_.reset_by_target;
    s_.reset_by_target = false;
    return was;
}

void ScsiBus::reset_lines() {
    s_.connected_id = -1;
    ++s_.frees;
    s_.reselecting_id = -1;
    s_.reselection_ids = 0;
    s_.atn = false;
    s_.ack = false;
    s_.target_acknowledged = false;
    s_.selecting = false;
    s_.selection_ids = 0;
    s_.initiator_data = 0;
    message_bytes_.clear();
    disconnect_message_ = false;
    if (monitored_) {
        // The complement can never equal the present value, so a difference is found even when RST
        // left the lines as they were: a present 0x00 makes the told value 0xFF.
        told_control_ = uint8_t(~control_lines());  // RST fell: the lines are told again
        observe();
    }
}

// Of several IDs in the mask the highest answers, as it has the highest priority on
// the bus. The initiator's own ID never answers its own selection. ATN that the
// initiator already holds (SET ATN) is on the bus during the selection too.
bool ScsiBus::select(uint8_t target_id_mask, uint8_t initiator_id_mask, bool attention) {
    if (connected() || reselecting()) return false;
    attention = attention || s_.atn;
    s_.atn = attention;
    s_.ack = false;
    s_.target_acknowledged = false;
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
        // The highest attached ID in the mask decides alone: if it does not answer, lower ones are
        // not tried and the selection stays pending.
        if (!targets_[id]->answers_selection()) break;
        s_.selecting = false;
        s_.selection_ids = 0;
        // Set before selected() is called, though the bus counts as connected only while the
        // target holds BSY. If the target does not take BSY, after_target_call finds that and
        // frees the bus again.
        s_.connected_id = id;
        s_.by_reselection = false;
        const int initiator = highest_id(initiator_id_mask);
        // The target gets a single bit, for the highest initiator ID: a mask of 0x80 gives ID 7
        // and so 0x80 again, an empty mask gives 0.
        targets_[id]->selected(attention, initiator < 0 ? uint8_t(0) : uint8_t(1u << initiator));
        after_target_call(id);
        return true;
    }
    // Nobody answered: SEL and the IDs stay on the lines, and reselections wait, until the
    // selection is ended. Target mask 0x08 with initiator mask 0x80 shows 0x88 on the data lines.
    s_.selecting = true;
    s_.selection_ids = target_id_mask | initiator_id_mask;
    observe();
    return false;
}

void ScsiBus::end_selection() {
    if (monitored_ && s_.selecting) {
        BusEvent event;
        event.kind = BusEventKind::selection_timeout;
        event.initiator = highest_id(s_.selection_ids);
        event.target = lowest_id(s_.selection_ids);
        tell(std::move(event));
    }
    s_.selecting = false;
    s_.selection_ids = 0;
    // Must come after selecting is cleared, since start_due_reselection does nothing while a
    // selection is pending; a target that came due meanwhile can take the bus now.
    start_due_reselection();
    observe();
}

void ScsiBus::set_attention(bool asserted) {
    s_.atn = asserted;
    if (ScsiTarget* target = connected_target()) target->set_attention(asserted);
    observe();
}

void ScsiBus::set_initiator_data(uint8_t byte) {
    s_.initiator_data = byte;
    observe();
}

// ACK only means something to a target that is asking for a byte; asserted at any
// other moment it is just a line the initiator holds.
void ScsiBus::acknowledge() {
    // A repeated assertion does nothing; otherwise the target could take a second byte on one ACK.
    if (s_.ack) return;
    s_.ack = true;
    ScsiTarget* target = connected_target();
    if (target == nullptr || !target->requesting()) {
        observe();
        return;
    }
    // Remembered so that release_acknowledge tells the target of the falling edge only when it was
    // told of the rising one.
    s_.target_acknowledged = true;
    // Recorded before the target is called, as the call may move it to its next byte or phase.
    // Incoming bytes come from the target, outgoing ones from the initiator's data lines.
    if (monitored_) record_byte(is_input(target->phase()) ? target->data() : s_.initiator_data, target->phase());
    const bool in = is_input(target->phase());
    target->acknowledge(in ? 0 : s_.initiator_data, !in && s_.initiator_parity_bad);
    after_target_call(s_.connected_id);
}

void ScsiBus::release_acknowledge() {
    if (!s_.ack) return;
    s_.ack = false;
    if (!s_.target_acknowledged) {
        observe();
        return;
    }
    s_.target_acknowledged = false;
    int id = s_.connected_id;
    if (ScsiTarget* target = connected_target()) target->release_acknowledge();
    after_target_call(id);
}

// What a target did when called: it may have left the bus or driven RST.
void ScsiBus::after_target_call(int id) {
    // RST is looked at before BSY: a target that drives RST as it lets go of BSY causes a bus
    // reset, and the ordinary freeing, with its start of a waiting reselection, is skipped.
    if (id >= 0 && targets_[id] != nullptr && targets_[id]->drives_reset()) return reset_by_target(id);
    notice_bus_free();
    observe();
}

// ---- reselection ----

void ScsiBus::advance_to(uint64_t time) {
    s_.time = std::max(s_.time, time);
    if (reselecting() && s_.time >= s_.reselection_started + reselection_timeout_units) {
        ScsiTarget* target = targets_[s_.reselecting_id];
        s_.reselecting_id = -1;
        s_.reselection_ids = 0;
        if (target != nullptr) target->reselection_timed_out();
        observe();
    }
    start_due_reselection();
}

// A free bus is arbitrated for by the targets whose reselection is due; the highest ID
// wins.
void ScsiBus::start_due_reselection() {
    if (connected() || s_.selecting || reselecting()) return;
    for (int id = id_count - 1; id >= 0; --id) {
        ScsiTarget* target = targets_[id];
        if (target == nullptr || target->reselection_due() > s_.time) continue;
        s_.reselecting_id = id;
        s_.reselection_started = s_.time;
        // Both IDs go on the data lines, as in a selection: target 2 reselecting an initiator with
        // bit 0x80 shows 0x04 | 0x80 = 0x84. The attempt then stands until it is answered, times
        // out in advance_to or is ended by a reset.
        s_.reselection_ids = uint8_t(1u << id) | target->reselection_initiator();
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
    if (reselecting()) return s_.reselection_started + reselection_timeout_units;
    if (connected() || s_.selecting) return ScsiTarget::never;
    uint64_t next = ScsiTarget::never;
    for (ScsiTarget* target : targets_)
        if (target != nullptr) next = std::min(next, target->reselection_due());
    return next;
}

bool ScsiBus::answer_reselection() {
    if (!reselecting()) return false;
    int id = s_.reselecting_id;
    s_.reselecting_id = -1;
    s_.reselection_ids = 0;
    s_.connected_id = id;
    s_.by_reselection = true;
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
    // Only synchronous against asynchronous is compared, not the offsets themselves: with a target
    // offset of 8, SXFER values 0x08 and 0x04 both agree, and 0x00 is a mismatch.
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

int ScsiBus::connected_id() const { return connected() ? s_.connected_id : -1; }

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
    if (s_.ack) lines |= scsi_line::ack;
    if (s_.atn) lines |= scsi_line::atn;
    if (s_.selecting) lines |= scsi_line::sel;
    if (ScsiTarget* target = connected_target()) {
        lines |= scsi_line::bsy | (static_cast<uint8_t>(target->phase()) & scsi_line::phase_lines);
        if (target->requesting()) lines |= scsi_line::req;
    }
    return lines;
}

uint8_t ScsiBus::data_lines() const {
    // During selection and reselection these lines carry ID bits, so both are checked before
    // asking who is connected and which way the byte goes.
    if (s_.selecting) return s_.selection_ids;
    if (reselecting()) return s_.reselection_ids;
    ScsiTarget* target = connected_target();
    if (target == nullptr) return 0;
    return is_input(target->phase()) ? target->data() : s_.initiator_data;
}

ScsiTarget* ScsiBus::connected_target() const {
    if (s_.connected_id < 0) return nullptr;
    ScsiTarget* target = targets_[s_.connected_id];
    return target != nullptr && target->busy() ? target : nullptr;
}

// A target that let go of BSY has left the bus.
void ScsiBus::notice_bus_free() {
    if (s_.connected_id >= 0 && connected_target() == nullptr) {
        s_.connected_id = -1;
        ++s_.frees;
        start_due_reselection();
    }
}

// ---- snapshots ----

ScsiBus::State ScsiBus::state() const { return s_; }

void ScsiBus::restore(const State& s) {
    s_ = s;
    phase_bytes_.clear();
    message_bytes_.clear();
    // Installing the same monitor again takes the restored lines as told and sends them afresh.
    // They are partly read from the targets, so these must already be in their restored state for
    // the picture to be right.
    if (monitored_) set_monitor(monitor_);
}

// ---- monitoring ----

void ScsiBus::set_monitor(BusMonitor* monitor) {
    monitor_ = monitor != nullptr ? monitor : &no_bus_monitor();
    monitored_ = monitor != nullptr;
    phase_bytes_.clear();
    message_bytes_.clear();
    // The present state counts as told, so a monitor installed in mid-connection gets the lines at
    // once but no phase event until the phase next changes.
    told_id_ = connected_id();
    told_phase_ = phase();
    told_control_ = control_lines();
    told_data_ = data_lines();
    told_bad_parity_ = lines_parity_bad();
    monitor_->lines_changed(s_.time, BusLines{told_control_, told_data_, false, told_bad_parity_});
}

void ScsiBus::tell(BusEvent event) { monitor_->event(s_.time, event); }

// The phase a connection is in, and its end, are told as events; every other change
// only as lines.
void ScsiBus::observe_changes() {
    int id = connected_id();
    ScsiPhase now = phase();
    // With nobody connected phase() answers data_out as a filler, so the phase is compared only
    // when there is an ID.
    if (id != told_id_ || (id >= 0 && now != told_phase_)) {
        // Must come before told_id_ and told_phase_ change: the gathered bytes belong to the phase
        // they still describe.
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
    bool bad_parity = lines_parity_bad();
    if (control == told_control_ && data == told_data_ && bad_parity == told_bad_parity_) return;
    told_control_ = control;
    told_data_ = data;
    told_bad_parity_ = bad_parity;
    monitor_->lines_changed(s_.time, BusLines{control, data, false, bad_parity});
}

bool ScsiBus::lines_parity_bad() const {
    ScsiTarget* target = connected_target();
    if (target == nullptr) return false;
    return target->parity_fault_on_byte() || (!is_input(target->phase()) && s_.initiator_parity_bad);
}

void ScsiBus::record_byte(uint8_t byte, ScsiPhase phase) {
    // A message byte is gathered twice, here for the whole phase and below for its message. For 02
    // then 04 in one message phase that makes two message events, and one transfer of two bytes
    // when the phase ends.
    phase_bytes_.push_back(byte);
    if (phase != ScsiPhase::message_in && phase != ScsiPhase::message_out) return;
    message_bytes_.push_back(byte);
    if (!message_complete(message_bytes_)) return;
    bool inbound = phase == ScsiPhase::message_in;
    // The last whole inbound message decides: 02 then 04 leaves this true, 04 then another message
    // makes it false. Outgoing messages do not touch it.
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
