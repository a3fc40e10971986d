#include "sim/scsi_disk.h"

#include <algorithm>
#include <cstring>

namespace zintu::sim {

namespace {

namespace opcode {
constexpr uint8_t test_unit_ready = 0x00, request_sense = 0x03, read6 = 0x08, write6 = 0x0A,
                  inquiry = 0x12, mode_sense6 = 0x1A, read_capacity10 = 0x25, read10 = 0x28,
                  write10 = 0x2A;
} // namespace opcode

constexpr size_t sense_length = 18;
constexpr size_t inquiry_length = 36;
constexpr uint8_t link_bit = 0x01;  // in a CDB's control byte: linked commands, which we lack
constexpr uint8_t all_pages = 0x3F, caching_page = 0x08;

// The CDB's length follows from the group code in the top three bits of its opcode.
// Reserved and vendor groups are taken as 6 bytes and then refused.
size_t cdb_length(uint8_t op) {
    switch (op >> 5) {
    case 1: case 2: return 10;
    case 5: return 12;
    default: return 6;
    }
}

bool group_known(uint8_t op) {
    uint8_t group = op >> 5;
    return group == 0 || group == 1 || group == 2 || group == 5;
}

uint32_t big_endian(const uint8_t* p, int bytes) {
    uint32_t value = 0;
    for (int k = 0; k < bytes; ++k) value = value << 8 | p[k];
    return value;
}

void put_big_endian(std::vector<uint8_t>& out, size_t at, uint32_t value, int bytes) {
    for (int k = bytes - 1; k >= 0; --k, value >>= 8) out[at + k] = uint8_t(value);
}

void put_text(std::vector<uint8_t>& out, size_t at, const char* text, size_t width) {
    std::memset(&out[at], ' ', width);
    std::memcpy(&out[at], text, std::min(width, std::strlen(text)));
}

} // namespace

ScsiDisk::ScsiDisk(std::unique_ptr<DiskStorage> storage) : storage_(std::move(storage)) {}

void ScsiDisk::reset() {
    leave_bus();
    atn_ = false;
    sense_key_ = sense_key::no_sense;
    sense_code_ = sense_code::none;
}

void ScsiDisk::selected(bool attention) {
    leave_bus();
    busy_ = true;
    atn_ = attention;
    enter_next_phase();
}

uint8_t ScsiDisk::data() const {
    if (!busy_ || !is_input(phase_) || index_ >= bytes_.size()) return 0;
    return bytes_[index_];
}

// ACK on a byte: in out phases the disk takes it now; REQ drops either way.
void ScsiDisk::acknowledge(uint8_t initiator_byte) {
    if (!busy_ || !req_) return;
    req_ = false;
    switch (phase_) {
    case ScsiPhase::message_out: take_message_byte(initiator_byte); break;
    case ScsiPhase::command: take_command_byte(initiator_byte); break;
    case ScsiPhase::data_out: bytes_.push_back(initiator_byte); break;
    default: break;
    }
}

// ACK released: the next byte of this phase, or whatever comes after it.
void ScsiDisk::release_acknowledge() {
    if (!busy_ || req_) return;
    if (is_input(phase_)) ++index_;
    if (phase_wants_more()) {
        req_ = true;
        return;
    }
    finish_phase();
}

bool ScsiDisk::phase_wants_more() const {
    switch (phase_) {
    case ScsiPhase::message_out: return atn_ || !message_.empty();  // a message is never cut short
    case ScsiPhase::command: return cdb_.size() < expected_;
    case ScsiPhase::data_out: return bytes_.size() < expected_;
    default: return index_ < bytes_.size();
    }
}

// The phase's bytes are all moved: act on them and go on.
void ScsiDisk::finish_phase() {
    switch (phase_) {
    case ScsiPhase::command: execute_command(); break;
    case ScsiPhase::data_in:
        if (transfer_blocks_ > 0 && load_next_block(bytes_)) {
            index_ = 0;
            req_ = true;
            return;
        }
        if (transfer_blocks_ == 0) stage_ = Stage::status;
        break;
    case ScsiPhase::data_out:
        end_data_out_block();
        if (stage_ == Stage::data) return;
        break;
    case ScsiPhase::status: stage_ = Stage::command_complete; break;
    default: break;
    }
    enter_next_phase();
}

// The phase after a finished one: MESSAGE OUT while the initiator wants it, messages
// the disk owes, then the command's own course.
void ScsiDisk::enter_next_phase() {
    if (atn_) {
        message_.clear();
        enter_phase(ScsiPhase::message_out);
        return;
    }
    if (!replies_.empty()) {
        enter_phase(ScsiPhase::message_in, std::vector<uint8_t>(replies_.begin(), replies_.end()));
        replies_.clear();
        return;
    }
    if (leave_after_messages_) {
        leave_bus();
        return;
    }
    switch (stage_) {
    case Stage::command:
        cdb_.clear();
        expected_ = 1;  // until the opcode tells the length
        enter_phase(ScsiPhase::command);
        break;
    case Stage::data:
        expected_ = block_size;
        enter_phase(data_phase_, data_phase_ == ScsiPhase::data_in ? std::move(data_) : std::vector<uint8_t>{});
        break;
    case Stage::status: enter_phase(ScsiPhase::status, {status_}); break;
    case Stage::command_complete:
        stage_ = Stage::done;
        enter_phase(ScsiPhase::message_in, {scsi_message::command_complete});
        break;
    case Stage::done: leave_bus(); break;
    }
}

void ScsiDisk::enter_phase(ScsiPhase phase, std::vector<uint8_t> bytes) {
    phase_ = phase;
    bytes_ = std::move(bytes);
    index_ = 0;
    req_ = true;
}

// Off the bus; the sense data stay for the next REQUEST SENSE.
void ScsiDisk::leave_bus() {
    busy_ = false;
    req_ = false;
    phase_ = ScsiPhase::data_out;
    bytes_.clear();
    index_ = 0;
    expected_ = 0;
    identified_ = false;
    lun_ = 0;
    disconnect_privilege_ = false;
    message_.clear();
    replies_.clear();
    leave_after_messages_ = false;
    stage_ = Stage::command;
    cdb_.clear();
    data_.clear();
    status_ = scsi_status::good;
    transfer_lba_ = 0;
    transfer_blocks_ = 0;
}

// --- MESSAGE OUT ---

void ScsiDisk::take_message_byte(uint8_t byte) {
    message_.push_back(byte);
    if (message_complete()) end_message();
}

// One-byte messages, IDENTIFY, two-byte messages (0x20-0x2F) and extended messages,
// whose second byte gives the length of the rest (0 meaning 256).
bool ScsiDisk::message_complete() const {
    uint8_t first = message_[0];
    if (first == scsi_message::extended) {
        if (message_.size() < 2) return false;
        size_t length = message_[1] == 0 ? 256 : message_[1];
        return message_.size() == 2 + length;
    }
    if (first >= 0x20 && first <= 0x2F) return message_.size() == 2;
    return true;
}

void ScsiDisk::end_message() {
    auto reject = [this] { replies_.push_back(scsi_message::message_reject); };
    uint8_t first = message_[0];
    if (first & scsi_message::identify) {
        identified_ = true;
        lun_ = first & 0x07;
        disconnect_privilege_ = first & 0x40;
    } else if (first == scsi_message::extended) {
        bool sync_request = message_[1] == 3 && message_[2] == scsi_message::synchronous_transfer_request;
        if (sync_request) {
            // Asynchronous only: the same period back with offset 0.
            uint8_t reply[] = {scsi_message::extended, 3, scsi_message::synchronous_transfer_request, message_[3], 0};
            replies_.insert(replies_.end(), std::begin(reply), std::end(reply));
        } else {
            reject();
        }
    } else if (first == scsi_message::abort) {
        leave_after_messages_ = true;
    } else if (first == scsi_message::bus_device_reset) {
        sense_key_ = sense_key::no_sense;
        sense_code_ = sense_code::none;
        leave_after_messages_ = true;
    } else if (first != scsi_message::message_reject && first != scsi_message::no_operation) {
        reject();
    }
    message_.clear();
}

// --- COMMAND ---

void ScsiDisk::take_command_byte(uint8_t byte) {
    cdb_.push_back(byte);
    if (cdb_.size() == 1) expected_ = cdb_length(byte);
}

void ScsiDisk::execute_command() {
    uint8_t op = cdb_[0];
    status_ = scsi_status::good;
    stage_ = Stage::status;
    if (op != opcode::request_sense) {  // any other command ends the last one's sense
        sense_key_ = sense_key::no_sense;
        sense_code_ = sense_code::none;
    }
    if (!group_known(op)) return check_condition(sense_key::illegal_request, sense_code::invalid_command);
    uint8_t lun = identified_ ? lun_ : uint8_t(cdb_[1] >> 5);
    if (lun != 0) return check_condition(sense_key::illegal_request, sense_code::lun_not_supported);
    if (cdb_.back() & link_bit) return check_condition(sense_key::illegal_request, sense_code::invalid_field_in_cdb);

    const uint8_t* c = cdb_.data();
    switch (op) {
    case opcode::test_unit_ready: break;
    case opcode::request_sense: request_sense(); break;
    case opcode::inquiry: inquiry(); break;
    case opcode::read_capacity10: read_capacity(); break;
    case opcode::mode_sense6: mode_sense(); break;
    case opcode::read6:
    case opcode::write6: {
        uint32_t lba = big_endian(c + 1, 3) & 0x1FFFFF;
        uint32_t blocks = c[4] == 0 ? 256 : c[4];
        start_block_transfer(lba, blocks, op == opcode::read6);
        break;
    }
    case opcode::read10:
    case opcode::write10:
        start_block_transfer(big_endian(c + 2, 4), big_endian(c + 7, 2), op == opcode::read10);
        break;
    default: check_condition(sense_key::illegal_request, sense_code::invalid_command); break;
    }
}

void ScsiDisk::check_condition(uint8_t key, uint8_t code) {
    sense_key_ = key;
    sense_code_ = code;
    status_ = scsi_status::check_condition;
    stage_ = Stage::status;
}

// Data for the initiator, cut to its allocation length; none at all goes straight to
// STATUS.
void ScsiDisk::send_data(std::vector<uint8_t> bytes, uint32_t allocation_length) {
    if (bytes.size() > allocation_length) bytes.resize(allocation_length);
    if (bytes.empty()) return;
    data_ = std::move(bytes);
    data_phase_ = ScsiPhase::data_in;
    stage_ = Stage::data;
}

// SCSI-2: an allocation length of 0 asks for the first four bytes.
void ScsiDisk::request_sense() {
    std::vector<uint8_t> sense = sense_data();
    sense_key_ = sense_key::no_sense;
    sense_code_ = sense_code::none;
    send_data(std::move(sense), cdb_[4] == 0 ? 4 : cdb_[4]);
}

std::vector<uint8_t> ScsiDisk::sense_data() const {
    std::vector<uint8_t> sense(sense_length, 0);
    sense[0] = 0x70;  // current error, fixed format
    sense[2] = sense_key_;
    sense[7] = sense_length - 8;
    sense[12] = sense_code_;
    return sense;
}

void ScsiDisk::inquiry() {
    bool vital_product_data = (cdb_[1] & 0x01) || cdb_[2] != 0;
    if (vital_product_data) return check_condition(sense_key::illegal_request, sense_code::invalid_field_in_cdb);
    std::vector<uint8_t> data(inquiry_length, 0);
    data[0] = 0x00;  // direct-access device, connected
    data[2] = 0x02;  // SCSI-2
    data[3] = 0x02;  // SCSI-2 response data format
    data[4] = inquiry_length - 5;
    put_text(data, 8, "ZINTU", 8);
    put_text(data, 16, "SIMULATED DISK", 16);
    put_text(data, 32, "1.0", 4);
    send_data(std::move(data), cdb_[4]);
}

void ScsiDisk::read_capacity() {
    std::vector<uint8_t> data(8, 0);
    uint64_t last = block_count() - 1;
    put_big_endian(data, 0, uint32_t(std::min<uint64_t>(last, 0xFFFFFFFF)), 4);
    put_big_endian(data, 4, block_size, 4);
    send_data(std::move(data), uint32_t(data.size()));
}

// The header and one block descriptor, and the caching page (write cache off: every
// write reaches the medium) when that or every page is asked for.
void ScsiDisk::mode_sense() {
    uint8_t page = cdb_[2] & 0x3F;
    bool block_descriptor = !(cdb_[1] & 0x08);
    if (page != 0 && page != all_pages && page != caching_page)
        return check_condition(sense_key::illegal_request, sense_code::invalid_field_in_cdb);
    std::vector<uint8_t> data(4, 0);
    if (block_descriptor) {
        data[3] = 8;
        data.resize(12, 0);
        put_big_endian(data, 5, uint32_t(std::min<uint64_t>(block_count(), 0xFFFFFF)), 3);
        put_big_endian(data, 9, block_size, 3);
    }
    if (page == all_pages || page == caching_page) {
        uint8_t caching[12] = {caching_page, 10};
        data.insert(data.end(), std::begin(caching), std::end(caching));
    }
    data[0] = uint8_t(data.size() - 1);
    send_data(std::move(data), cdb_[4]);
}

// --- DATA IN / DATA OUT of READ and WRITE ---

void ScsiDisk::start_block_transfer(uint64_t lba, uint64_t blocks, bool reading) {
    if (lba >= block_count() || lba + blocks > block_count())
        return check_condition(sense_key::illegal_request, sense_code::lba_out_of_range);
    if (blocks == 0) return;
    transfer_lba_ = lba;
    transfer_blocks_ = blocks;
    stage_ = Stage::data;
    data_phase_ = reading ? ScsiPhase::data_in : ScsiPhase::data_out;
    if (reading) load_next_block(data_);
}

// The next block of a READ; a block the medium cannot give ends the command in CHECK
// CONDITION.
bool ScsiDisk::load_next_block(std::vector<uint8_t>& out) {
    out.assign(block_size, 0);
    if (!storage_->read_block(transfer_lba_, out.data())) {
        check_condition(sense_key::medium_error, sense_code::read_error);
        return false;
    }
    ++transfer_lba_;
    --transfer_blocks_;
    return true;
}

// A whole block of a WRITE has come: it goes to the medium at once, and the last one
// is flushed there before STATUS can report GOOD.
void ScsiDisk::end_data_out_block() {
    if (!storage_->write_block(transfer_lba_, bytes_.data()))
        return check_condition(sense_key::medium_error, sense_code::write_error);
    ++transfer_lba_;
    --transfer_blocks_;
    bytes_.clear();
    if (transfer_blocks_ > 0) {
        req_ = true;
        return;
    }
    if (!storage_->flush()) return check_condition(sense_key::medium_error, sense_code::write_error);
    stage_ = Stage::status;
}

} // namespace zintu::sim
