// The commands a target keeps while disconnected: which one reselects next (queue tag
// order), the reselection itself, and the commands the recovery messages clear.
#include <algorithm>

#include "sim/scsi/target_protocol.h"

namespace zintu::sim {

namespace {

// HEAD OF QUEUE first (the newest of them); then, of the commands older than the
// oldest ORDERED one, the oldest (in order) or the newest (reversed); the ORDERED one
// once none is older.
template <typename Commands>
auto next_command(Commands& commands, TagOrder order) {
    auto head = commands.end(), barrier = commands.end(), pick = commands.end();
    for (auto it = commands.begin(); it != commands.end(); ++it) {
        if (it->queue_message == scsi_message::head_of_queue_tag && (head == commands.end() || it->order > head->order))
            head = it;
        if (it->queue_message == scsi_message::ordered_queue_tag &&
            (barrier == commands.end() || it->order < barrier->order))
            barrier = it;
    }
    if (head != commands.end()) return head;
    for (auto it = commands.begin(); it != commands.end(); ++it) {
        if (barrier != commands.end() && it->order >= barrier->order) continue;
        bool better = pick == commands.end() ||
                      (order == TagOrder::reversed ? it->order > pick->order : it->order < pick->order);
        if (better) pick = it;
    }
    return pick != commands.end() ? pick : barrier;
}

} // namespace

uint64_t TargetProtocol::reselection_due() const {
    return s_.disconnected.empty() || s_.busy ? never : s_.reselect_at;
}

uint8_t TargetProtocol::reselection_initiator() const {
    if (s_.disconnected.empty()) return 0;
    return next_command(s_.disconnected, setup_.tag_order)->initiator;
}

void TargetProtocol::reselected() {
    if (s_.disconnected.empty()) return;
    auto it = next_command(s_.disconnected, setup_.tag_order);
    Command c = std::move(*it);
    s_.disconnected.erase(it);
    start_connection();
    s_.busy = true;
    s_.identified = true;
    s_.lun = c.lun;
    s_.disconnect_privilege = true;
    s_.tag = c.tag;
    s_.queue_message = c.queue_message;
    s_.initiator = c.initiator;
    s_.command = std::move(c);  // first: a reselect fault may be kept to its opcode or blocks
    owe_reselection_messages(s_.command);
    if (setup_.restore_pointers) s_.owed.push_back({scsi_message::restore_pointers});
    s_.reselect_at = now() + setup_.reselect_delay_us;  // for the commands still out
    enter_next_phase();
}

// IDENTIFY and the tag of a tagged command, or what a reselect fault makes of them.
void TargetProtocol::owe_reselection_messages(const Command& c) {
    if (take_fault(FaultKind::reselect_no_identify) != nullptr) return;
    uint8_t lun = c.lun;
    if (take_fault(FaultKind::reselect_wrong_lun) != nullptr) lun = uint8_t((lun + 1) & 0x07);
    s_.owed.push_back({uint8_t(scsi_message::identify | lun)});
    int tag = c.tag;
    if (take_fault(FaultKind::reselect_wrong_tag) != nullptr) tag = unused_tag(c.tag);
    if (tag >= 0) s_.owed.push_back({scsi_message::simple_queue_tag, uint8_t(tag)});
}

// A tag neither this command nor any outstanding one carries.
int TargetProtocol::unused_tag(int own) const {
    for (int tag = 0; tag < 256; ++tag) {
        auto used = [&](const Command& d) { return d.tag == tag; };
        if (tag != own && std::none_of(s_.disconnected.begin(), s_.disconnected.end(), used)) return tag;
    }
    return (own + 1) & 0xFF;
}

void TargetProtocol::reselection_timed_out() { s_.reselect_at = now() + setup_.reselect_delay_us; }

// A command that cannot be queued: BUSY (a busy fault, a disconnected command in the
// way) or QUEUE FULL.
bool TargetProtocol::queue_refuses() {
    Command& c = s_.command;
    uint8_t refusal = scsi_status::good;
    if (s_.busy_this_selection) refusal = scsi_status::busy;
    else if (!s_.disconnected.empty() && (c.tag < 0 || !setup_.tagged)) refusal = scsi_status::busy;
    else if (c.tag >= 0 && s_.disconnected.size() >= setup_.queue_depth) refusal = scsi_status::queue_full;
    if (refusal == scsi_status::good) return false;
    c.status = refusal;
    c.stage = Stage::status;
    return true;
}

// A tag already outstanding on the LUN: CHECK CONDITION, and the LUN's queue cleared.
bool TargetProtocol::overlapped() {
    Command& c = s_.command;
    if (c.tag < 0) return false;
    auto same = [&](const Command& d) { return d.lun == c.lun && d.tag == c.tag; };
    if (std::none_of(s_.disconnected.begin(), s_.disconnected.end(), same)) return false;
    std::erase_if(s_.disconnected, [&](const Command& d) { return d.lun == c.lun; });
    check_condition(sense_key::aborted_command, sense_code::overlapped_commands);
    return true;
}

// ABORT: every command of this initiator on the LUN; ABORT TAG: the one tag; CLEAR
// QUEUE: every command of the LUN. The command of this connection goes with the target
// leaving the bus.
void TargetProtocol::abort_commands(AbortScope scope) {
    const uint8_t lun = s_.lun, initiator = s_.initiator;
    const bool identified = s_.identified;
    const int tag = s_.tag;
    std::erase_if(s_.disconnected, [&](const Command& d) {
        bool on_lun = !identified || d.lun == lun;
        switch (scope) {
        case AbortScope::initiator: return on_lun && d.initiator == initiator;
        case AbortScope::tag: return on_lun && tag >= 0 && d.tag == tag;
        case AbortScope::logical_unit: return on_lun;
        }
        return false;
    });
    s_.leave_after_messages = true;
}

} // namespace zintu::sim
