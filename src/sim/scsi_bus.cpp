#include "sim/scsi_bus.h"

#include "sim/scsi_target.h"

namespace zintu::sim {

void ScsiBus::attach(uint8_t id, ScsiTarget& target) { targets_[id & 7] = &target; }

void ScsiBus::detach(uint8_t id) {
    if (connected_id_ == (id & 7)) connected_id_ = -1;
    targets_[id & 7] = nullptr;
}

void ScsiBus::reset() {
    for (ScsiTarget* target : targets_)
        if (target != nullptr) target->reset();
    connected_id_ = -1;
    atn_ = false;
    ack_ = false;
    target_acknowledged_ = false;
    selecting_ = false;
    selection_ids_ = 0;
    initiator_data_ = 0;
}

// Of several IDs in the mask the highest answers, as it has the highest priority on
// the bus. The initiator's own ID never answers its own selection. ATN that the
// initiator already holds (SET ATN) is on the bus during the selection too.
bool ScsiBus::select(uint8_t target_id_mask, uint8_t initiator_id_mask, bool attention) {
    if (connected()) return false;
    attention = attention || atn_;
    atn_ = attention;
    ack_ = false;
    target_acknowledged_ = false;
    uint8_t wanted = target_id_mask & uint8_t(~initiator_id_mask);
    for (int id = id_count - 1; id >= 0; --id) {
        if (!(wanted & (1u << id)) || targets_[id] == nullptr) continue;
        selecting_ = false;
        selection_ids_ = 0;
        connected_id_ = id;
        targets_[id]->selected(attention);
        notice_bus_free();
        return true;
    }
    selecting_ = true;
    selection_ids_ = target_id_mask | initiator_id_mask;
    return false;
}

void ScsiBus::end_selection() {
    selecting_ = false;
    selection_ids_ = 0;
}

void ScsiBus::set_attention(bool asserted) {
    atn_ = asserted;
    if (ScsiTarget* target = connected_target()) target->set_attention(asserted);
}

void ScsiBus::set_initiator_data(uint8_t byte) { initiator_data_ = byte; }

// ACK only means something to a target that is asking for a byte; asserted at any
// other moment it is just a line the initiator holds.
void ScsiBus::acknowledge() {
    if (ack_) return;
    ack_ = true;
    ScsiTarget* target = connected_target();
    if (target == nullptr || !target->requesting()) return;
    target_acknowledged_ = true;
    target->acknowledge(is_input(target->phase()) ? 0 : initiator_data_);
}

void ScsiBus::release_acknowledge() {
    if (!ack_) return;
    ack_ = false;
    if (!target_acknowledged_) return;
    target_acknowledged_ = false;
    if (ScsiTarget* target = connected_target()) target->release_acknowledge();
    notice_bus_free();
}

bool ScsiBus::connected() const { return connected_target() != nullptr; }

// connected_id_ can still name a target that has dropped BSY, so the answer depends on
// connected().
int ScsiBus::connected_id() const { return connected() ? connected_id_ : -1; }

bool ScsiBus::requesting() const {
    ScsiTarget* target = connected_target();
    return target != nullptr && target->requesting();
}

ScsiPhase ScsiBus::phase() const {
    ScsiTarget* target = connected_target();
    // A free bus also reads as data_out, so callers that care must ask connected() as well.
    return target != nullptr ? target->phase() : ScsiPhase::data_out;
}

uint8_t ScsiBus::control_lines() const {
    uint8_t lines = 0;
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
    ScsiTarget* target = connected_target();
    if (target == nullptr) return 0;
    return is_input(target->phase()) ? target->data() : initiator_data_;
}

ScsiTarget* ScsiBus::connected_target() const {
    if (connected_id_ < 0) return nullptr;
    ScsiTarget* target = targets_[connected_id_];
    // BSY is what makes a connection: a target that is not busy counts as absent everywhere that
    // asks through here.
    return target != nullptr && target->busy() ? target : nullptr;
}

// A target that let go of BSY has left the bus.
void ScsiBus::notice_bus_free() {
    if (connected_id_ >= 0 && connected_target() == nullptr) connected_id_ = -1;
}

} // namespace zintu::sim
