// The messages a target takes in MESSAGE OUT, and what it does about each: IDENTIFY,
// the queue tags, SDTR, the initiator's refusal of the target's last message, and the
// messages of error recovery.
#include <algorithm>

#include "sim/scsi/target_protocol.h"

namespace zintu::sim {

namespace {

bool is_queue_tag(uint8_t first) {
    return first >= scsi_message::simple_queue_tag && first <= scsi_message::ordered_queue_tag;
}

// One byte, IDENTIFY, two bytes (0x20-0x2F) or an extended message of its length.
bool message_whole(const std::vector<uint8_t>& m) {
    if (m[0] == scsi_message::extended) return m.size() >= 2 && m.size() == 2 + size_t(m[1] == 0 ? 256 : m[1]);
    if (m[0] >= 0x20 && m[0] <= 0x2F) return m.size() == 2;
    return true;
}

} // namespace

// A byte with bad parity spoils the messages of this MESSAGE OUT phase: the rest of
// them is let go by, and the target asks for them all again (release_acknowledge).
void TargetProtocol::take_message_byte(uint8_t byte, bool bad_parity) {
    if (bad_parity || s_.message_parity) {
        s_.message_parity = true;
        s_.message.clear();
        return;
    }
    s_.message.push_back(byte);
    if (message_whole(s_.message)) end_message();
}

void TargetProtocol::end_message() {
    const std::vector<uint8_t> m = std::move(s_.message);
    s_.message.clear();
    const uint8_t first = m[0];
    if (first & scsi_message::identify) {
        if (setup_.reject_identify) return reject_message();
        s_.identified = true;
        s_.lun = first & 0x07;
        s_.disconnect_privilege = first & 0x40;
        return start_own_sdtr();
    }
    if (first == scsi_message::extended) {
        bool sync_request = m[1] == 3 && m[2] == scsi_message::synchronous_transfer_request;
        if (sync_request) answer_sdtr(m[3], m[4]);
        else reject_message();
        return;
    }
    if (is_queue_tag(first)) {
        if (!setup_.tagged) return reject_message();
        s_.tag = m[1];
        s_.queue_message = first;
        return;
    }
    switch (first) {
    case scsi_message::no_operation: return;
    case scsi_message::message_reject: return message_rejected();
    case scsi_message::initiator_detected_error: return initiator_detected_error();
    case scsi_message::message_parity_error:  // the last message once more
        if (!s_.last_sent.empty()) s_.owed.push_front(s_.last_sent);
        return;
    case scsi_message::abort: return abort_commands(AbortScope::initiator);
    case scsi_message::abort_tag:
        if (!setup_.tagged) return reject_message();
        return abort_commands(AbortScope::tag);
    case scsi_message::clear_queue:
        if (!setup_.tagged) return reject_message();
        return abort_commands(AbortScope::logical_unit);
    case scsi_message::bus_device_reset:
        s_.leave_after_messages = true;
        s_.reset_after_messages = true;
        return;
    default: return reject_message();
    }
}

// MESSAGE REJECT, before the initiator is asked for any further message byte.
void TargetProtocol::reject_message() {
    s_.owed.push_back({scsi_message::message_reject});
    s_.reply_now = true;
}

// The initiator refuses the message the target sent last.
void TargetProtocol::message_rejected() {
    const std::vector<uint8_t>& m = s_.last_sent;
    if (m.size() == 5 && m[0] == scsi_message::extended && m[2] == scsi_message::synchronous_transfer_request) {
        s_.sync_offset = 0;
        s_.sdtr_awaiting = false;
    }
    if (m.size() == 1 && m[0] == scsi_message::disconnect) s_.disconnect_pending = false;
    s_.last_sent.clear();
}

// Something the target sent came wrong. Blocks of a READ or WRITE go again from the
// saved pointer (RESTORE POINTERS first); anything else, or a status already sent,
// ends in CHECK CONDITION, ABORTED COMMAND. Before the CDB there is nothing to mend.
void TargetProtocol::initiator_detected_error() {
    Command& c = s_.command;
    if (c.stage == Stage::command) return;
    if (!c.block_transfer || (c.stage != Stage::data && c.stage != Stage::status))
        return check_condition(sense_key::aborted_command, sense_code::initiator_detected_error);
    c.blocks_moved = c.saved_blocks;
    c.lba = c.first_lba + c.saved_blocks;
    c.blocks = c.total_blocks - c.saved_blocks;
    c.data.clear();
    c.moved_since_save = false;
    c.status = scsi_status::good;
    c.stage = Stage::data;
    s_.sense_key = sense_key::no_sense;
    s_.sense_code = sense_code::none;
    s_.owed.push_back({scsi_message::restore_pointers});
}

namespace {
std::vector<uint8_t> sdtr_message(uint8_t period, uint8_t offset) {
    return {scsi_message::extended, 3, scsi_message::synchronous_transfer_request, period, offset};
}
} // namespace

// A target set up to negotiate itself sends its SDTR once after IDENTIFY (again only
// after a reset); the initiator answers with its own SDTR or with MESSAGE REJECT.
void TargetProtocol::start_own_sdtr() {
    if (!setup_.start_sdtr || s_.sdtr_started) return;
    s_.sdtr_started = true;
    s_.sdtr_awaiting = true;
    s_.owed.push_back(sdtr_message(setup_.sdtr_period, setup_.sdtr_offset));
}

// Agreement is the longer period and the smaller offset; offset 0 is asynchronous.
// An SDTR that answers the target's own is taken as it stands (no reply); one that
// comes before the target's own went out takes its place.
void TargetProtocol::answer_sdtr(uint8_t period, uint8_t offset) {
    if (s_.sdtr_awaiting) {
        s_.sdtr_awaiting = false;
        const std::vector<uint8_t> own = sdtr_message(setup_.sdtr_period, setup_.sdtr_offset);
        auto pending = std::find(s_.owed.begin(), s_.owed.end(), own);
        if (pending == s_.owed.end()) {
            s_.sync_period = std::max(period, setup_.sdtr_period);
            s_.sync_offset = std::min(offset, setup_.sdtr_offset);
            return;
        }
        s_.owed.erase(pending);
    }
    switch (setup_.sdtr) {
    case SdtrAnswer::reject:
        s_.sync_offset = 0;
        return reject_message();
    case SdtrAnswer::async: offset = 0; break;
    case SdtrAnswer::agree:
        period = std::max(period, setup_.sdtr_period);
        offset = std::min(offset, setup_.sdtr_offset);
        break;
    }
    s_.sync_offset = offset;
    s_.sync_period = period;
    s_.owed.push_back(sdtr_message(period, offset));
}

} // namespace zintu::sim
