#include "sim/scsi/target_protocol.h"

#include <algorithm>

namespace zintu::sim {

namespace {

const char* fault_name(FaultKind kind) {
    switch (kind) {
    case FaultKind::busy: return "busy";
    case FaultKind::no_answer: return "no answer to selection";
    case FaultKind::parity: return "parity error";
    case FaultKind::disconnect: return "unexpected disconnect";
    case FaultKind::bus_reset: return "bus reset";
    case FaultKind::medium_error: return "medium error";
    case FaultKind::write_protect: return "write protected";
    case FaultKind::not_ready: return "not ready";
    case FaultKind::reselect_no_identify: return "reselection without IDENTIFY";
    case FaultKind::reselect_wrong_lun: return "reselection with a wrong LUN";
    case FaultKind::reselect_wrong_tag: return "reselection with a wrong tag";
    case FaultKind::transfer_error: return "transfer error";
    }
    return "fault";
}

} // namespace

TargetProtocol::TargetProtocol(TargetSetup setup) : setup_(std::move(setup)) {
    s_.fault_uses.assign(setup_.faults.size(), 0);
    s_.unit_attention = setup_.unit_attention;
}

void TargetProtocol::attached(ScsiBus& bus, uint8_t id) {
    bus_ = &bus;
    id_ = id;
}

uint64_t TargetProtocol::now() const { return bus_ != nullptr ? bus_->time() : 0; }

// A SCSI RST forgets every command, the negotiation and the sense; the fault counts
// and the selection count go on.
void TargetProtocol::reset() {
    State fresh;
    fresh.fault_uses = std::move(s_.fault_uses);
    fresh.selections = s_.selections;
    fresh.arrivals = s_.arrivals;
    fresh.unit_attention = setup_.unit_attention;
    s_ = std::move(fresh);
}

void TargetProtocol::reset_by_target() {
    reset();
    s_.unit_attention = true;
}

bool TargetProtocol::answers_selection() {
    ++s_.selections;
    s_.busy_this_selection = false;
    if (take_fault(FaultKind::no_answer) != nullptr) return false;
    s_.busy_this_selection = take_fault(FaultKind::busy) != nullptr;
    return true;
}

void TargetProtocol::selected(bool attention, uint8_t initiator) {
    bool busy_status = s_.busy_this_selection;
    start_connection();
    s_.busy_this_selection = busy_status;
    s_.busy = true;
    s_.atn = attention;
    s_.initiator = initiator;
    s_.command = Command{};
    s_.command.order = ++s_.arrivals;
    enter_next_phase();
}

// What lives for one connection starts afresh; the disconnected commands stay.
void TargetProtocol::start_connection() {
    s_.busy = false;
    s_.req = false;
    s_.phase = ScsiPhase::data_out;
    s_.bytes.clear();
    s_.index = 0;
    s_.expected = 0;
    s_.identified = false;
    s_.lun = 0;
    s_.disconnect_privilege = false;
    s_.tag = -1;
    s_.queue_message = 0;
    s_.message.clear();
    s_.message_parity = false;
    s_.outgoing_parity = false;
    s_.reply_now = false;
    s_.owed.clear();
    s_.last_sent.clear();
    s_.leave_after_messages = false;
    s_.reset_after_messages = false;
    s_.disconnect_pending = false;
    s_.busy_this_selection = false;
    s_.parity_byte = 0;
    s_.phase_byte = 0;
    s_.drives_reset = false;
}

uint8_t TargetProtocol::data() const {
    if (!s_.busy || !is_input(s_.phase) || s_.index >= s_.bytes.size()) return 0;
    return s_.bytes[s_.index];
}

// ACK on a byte: in out phases the target takes it now (a parity fault of this phase
// makes it see the byte bad); REQ drops either way.
void TargetProtocol::acknowledge(uint8_t initiator_byte, bool bad_parity) {
    if (!s_.busy || !s_.req) return;
    s_.req = false;
    bad_parity = bad_parity || s_.parity_byte == s_.phase_byte + 1;
    ++s_.phase_byte;
    switch (s_.phase) {
    case ScsiPhase::message_out: take_message_byte(initiator_byte, bad_parity); break;
    case ScsiPhase::command:
        s_.outgoing_parity = s_.outgoing_parity || bad_parity;
        take_command_byte(initiator_byte);
        break;
    case ScsiPhase::data_out:
        s_.outgoing_parity = s_.outgoing_parity || bad_parity;
        s_.bytes.push_back(initiator_byte);
        break;
    default: break;
    }
}

// ACK released: the next byte of this phase, or whatever comes after it.
void TargetProtocol::release_acknowledge() {
    if (!s_.busy || s_.req) return;
    if (is_input(s_.phase)) ++s_.index;
    if (s_.phase == ScsiPhase::message_out && s_.message_parity && !s_.atn) {
        s_.message_parity = false;  // REQ again in MESSAGE OUT: the initiator sends it all again
        s_.req = true;
        return;
    }
    if (phase_wants_more()) {
        s_.req = true;
        return;
    }
    finish_phase();
}

bool TargetProtocol::phase_wants_more() const {
    switch (s_.phase) {
    case ScsiPhase::message_out:  // a message is never cut short; a reject goes before the next one
        return !s_.reply_now && (s_.atn || !s_.message.empty() || s_.message_parity);
    case ScsiPhase::command: return s_.command.cdb.size() < s_.expected;
    case ScsiPhase::data_out: return s_.bytes.size() < s_.expected;
    default: return s_.index < s_.bytes.size();
    }
}

// The phase's bytes are all moved: act on them and go on.
void TargetProtocol::finish_phase() {
    switch (s_.phase) {
    case ScsiPhase::command: command_received(); break;
    case ScsiPhase::data_in:
        if (s_.command.block_transfer) return end_data_in_block();
        s_.command.stage = Stage::status;
        break;
    case ScsiPhase::data_out: return end_data_out_block();
    case ScsiPhase::status: s_.command.stage = Stage::command_complete; break;
    case ScsiPhase::message_in:
        s_.last_sent = s_.bytes;
        if (s_.bytes.size() == 1 && s_.bytes[0] == scsi_message::disconnect) s_.disconnect_pending = true;
        break;
    default: break;
    }
    enter_next_phase();
}

// The phase after a finished one (or the next message): MESSAGE OUT while the
// initiator wants it, messages the target owes, a disconnect it announced, then the
// command's own course.
void TargetProtocol::enter_next_phase() {
    if (s_.atn && !s_.reply_now) {
        s_.message.clear();
        enter_phase(ScsiPhase::message_out);
        return;
    }
    s_.reply_now = false;
    if (!s_.owed.empty()) {
        std::vector<uint8_t> next = std::move(s_.owed.front());
        s_.owed.pop_front();
        enter_phase(ScsiPhase::message_in, std::move(next));
        return;
    }
    if (s_.leave_after_messages) {
        bool hard_reset = s_.reset_after_messages;
        leave_bus();
        if (hard_reset) reset_by_target();  // commands, agreement and sense gone; unit attention
        return;
    }
    if (s_.disconnect_pending) return disconnect_now();
    Command& c = s_.command;
    switch (c.stage) {
    case Stage::command:
        s_.sdtr_awaiting = false;  // no answer to the target's SDTR: it stays asynchronous
        c.cdb.clear();
        s_.expected = 1;  // until the opcode tells the length
        enter_phase(ScsiPhase::command);
        break;
    case Stage::data:
        if (c.data_phase == ScsiPhase::data_out) {
            s_.expected = block_length();
            enter_phase(ScsiPhase::data_out);
        } else if (!c.data.empty() || load_next_block(c.data)) {
            enter_phase(ScsiPhase::data_in, std::move(c.data));
            c.data.clear();
        } else {
            enter_next_phase();  // the block could not be read: CHECK CONDITION
        }
        break;
    case Stage::status: enter_phase(ScsiPhase::status, {c.status}); break;
    case Stage::command_complete:
        c.stage = Stage::done;
        enter_phase(ScsiPhase::message_in, {scsi_message::command_complete});
        break;
    case Stage::done: leave_bus(); break;
    }
}

void TargetProtocol::enter_phase(ScsiPhase phase, std::vector<uint8_t> bytes) {
    bool new_phase = phase != s_.phase || !s_.req;
    s_.phase = phase;
    s_.bytes = std::move(bytes);
    s_.index = 0;
    s_.req = true;
    if (!new_phase) return;
    s_.phase_byte = 0;
    s_.parity_byte = 0;
    apply_phase_faults(phase);
}

// Faults that strike as a phase begins: the target drops off the bus, drives RST, or
// puts a parity error on the phase's first byte.
void TargetProtocol::apply_phase_faults(ScsiPhase phase) {
    if (take_fault(FaultKind::disconnect, phase) != nullptr) {
        s_.command = Command{};
        leave_bus();
        return;
    }
    if (take_fault(FaultKind::bus_reset, phase) != nullptr) {
        s_.drives_reset = true;
        return;
    }
    if (const FaultSetup* f = take_fault(FaultKind::parity, phase)) s_.parity_byte = f->byte;
}

// Off the bus at the end of a connection; the sense data stay for the next REQUEST
// SENSE, and disconnected commands stay for their reselection.
void TargetProtocol::leave_bus() {
    start_connection();
    s_.command = Command{};
}

void TargetProtocol::disconnect_now() {
    Command c = std::move(s_.command);
    c.blocks_this_connection = 0;
    s_.disconnected.push_back(std::move(c));
    s_.reselect_at = now() + setup_.reselect_delay_us;
    leave_bus();
}

// ---- COMMAND ----


namespace {
// The CDB's length follows from the group code in the top three bits of its opcode.
// Reserved and vendor groups are taken as 6 bytes and then refused.
size_t cdb_length(uint8_t op) {
    switch (op >> 5) {
    case 1: case 2: return 10;
    case 5: return 12;
    default: return 6;
    }
}
} // namespace

void TargetProtocol::take_command_byte(uint8_t byte) {
    s_.command.cdb.push_back(byte);
    if (s_.command.cdb.size() == 1) s_.expected = cdb_length(byte);
}

void TargetProtocol::command_received() {
    Command& c = s_.command;
    c.lun = s_.identified ? s_.lun : uint8_t(c.cdb[1] >> 5);
    c.tag = s_.tag;
    c.queue_message = s_.queue_message;
    c.initiator = s_.initiator;
    c.status = scsi_status::good;
    c.stage = Stage::status;
    if (s_.outgoing_parity) {
        s_.outgoing_parity = false;
        return check_condition(sense_key::aborted_command, sense_code::scsi_parity_error);
    }
    if (overlapped() || queue_refuses()) return;
    execute();
    if (c.stage == Stage::data && c.medium_access && may_disconnect(DisconnectWhen::after_command)) owe_disconnect();
}

void TargetProtocol::check_condition(uint8_t key, uint8_t code) {
    s_.sense_key = key;
    s_.sense_code = code;
    s_.sense_qualifier = 0;
    s_.sense_valid = false;
    s_.sense_information = 0;
    s_.command.status = scsi_status::check_condition;
    s_.command.stage = Stage::status;
}

// ---- DATA IN / DATA OUT of READ and WRITE ----

void TargetProtocol::end_data_in_block() {
    Command& c = s_.command;
    ++c.blocks_this_connection;
    ++c.blocks_moved;
    c.moved_since_save = true;
    if (c.blocks == 0) {
        c.stage = Stage::status;
    } else if (may_disconnect(DisconnectWhen::during_data) && c.blocks_this_connection >= setup_.disconnect_blocks) {
        owe_disconnect();
    } else if (load_next_block(s_.bytes)) {
        s_.index = 0;
        s_.req = true;
        return;
    }
    enter_next_phase();
}

// A whole block of a WRITE has come: the command set stores it, unless a byte of it
// came with bad parity.
void TargetProtocol::end_data_out_block() {
    Command& c = s_.command;
    if (s_.outgoing_parity) {
        s_.outgoing_parity = false;
        s_.bytes.clear();
        check_condition(sense_key::aborted_command, sense_code::scsi_parity_error);
        return enter_next_phase();
    }
    if (!store_block(s_.bytes.data())) return enter_next_phase();
    ++c.blocks_this_connection;
    ++c.blocks_moved;
    c.moved_since_save = true;
    s_.bytes.clear();
    if (c.stage != Stage::data) return enter_next_phase();
    if (may_disconnect(DisconnectWhen::during_data) && c.blocks_this_connection >= setup_.disconnect_blocks) {
        owe_disconnect();
        return enter_next_phase();
    }
    s_.req = true;
}

bool TargetProtocol::may_disconnect(DisconnectWhen when) const {
    if (!s_.disconnect_privilege) return false;
    return setup_.disconnect == when || setup_.disconnect == DisconnectWhen::both;
}

void TargetProtocol::owe_disconnect() {
    Command& c = s_.command;
    if (c.moved_since_save) s_.owed.push_back({scsi_message::save_data_pointers});
    c.moved_since_save = false;
    c.saved_blocks = c.blocks_moved;
    s_.owed.push_back({scsi_message::disconnect});
}

// ---- faults ----

bool TargetProtocol::fault_armed(size_t index) const {
    const FaultSetup& f = setup_.faults[index];
    return f.by_time ? now() >= f.at_time_us : s_.selections >= f.at_command;
}

// A fault kept to an opcode or a block range fits only a command whose CDB is in.
bool TargetProtocol::fault_fits_command(const FaultSetup& f) const {
    if (f.opcode < 0 && !f.by_blocks) return true;
    const Command& c = s_.command;
    if (c.stage == Stage::command || c.cdb.empty()) return false;
    if (f.opcode >= 0 && c.cdb[0] != f.opcode) return false;
    if (!f.by_blocks) return true;
    return c.addresses_blocks && c.total_blocks > 0 && c.first_lba <= f.last_lba &&
           f.first_lba < c.first_lba + c.total_blocks;
}

// Takes one strike of a fault of this kind (and phase, for the phase faults) when one
// is armed and not used up.
const FaultSetup* TargetProtocol::take_fault(FaultKind kind, ScsiPhase phase) {
    bool phased = kind == FaultKind::parity || kind == FaultKind::disconnect || kind == FaultKind::bus_reset;
    for (size_t k = 0; k < setup_.faults.size(); ++k) {
        const FaultSetup& f = setup_.faults[k];
        if (f.kind != kind || (phased && f.phase != phase)) continue;
        if (s_.fault_uses[k] >= f.times || !fault_armed(k) || !fault_fits_command(f)) continue;
        if (kind == FaultKind::transfer_error && s_.command.lba - s_.command.first_lba != f.after_blocks) continue;
        ++s_.fault_uses[k];
        if (bus_ != nullptr) bus_->report_fault(id_, fault_name(kind));
        return &f;
    }
    return nullptr;
}

bool TargetProtocol::fault_covers(FaultKind kind, uint64_t lba, uint64_t blocks) const {
    for (size_t k = 0; k < setup_.faults.size(); ++k) {
        const FaultSetup& f = setup_.faults[k];
        if (f.kind != kind || !fault_armed(k) || !fault_fits_command(f)) continue;
        if (kind == FaultKind::write_protect) return true;
        if (blocks > 0 && lba <= f.last_lba && f.first_lba < lba + blocks) return true;
    }
    return false;
}

} // namespace zintu::sim
