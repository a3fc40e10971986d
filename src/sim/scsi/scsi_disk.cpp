#include "sim/scsi/scsi_disk.h"

#include <algorithm>
#include <cstring>
#include <string>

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
constexpr uint8_t no_device_here = 0x7F;  // peripheral qualifier 3, type 1F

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

void put_text(std::vector<uint8_t>& out, size_t at, const std::string& text, size_t width) {
    std::memset(&out[at], ' ', width);
    std::memcpy(&out[at], text.data(), std::min(width, text.size()));
}

} // namespace

ScsiDisk::ScsiDisk(std::unique_ptr<DiskStorage> storage, TargetSetup setup)
    : TargetProtocol(std::move(setup)), storage_(std::move(storage)) {}

void ScsiDisk::execute() {
    Command& c = s_.command;
    const uint8_t op = c.cdb[0];
    bool lun_present = c.lun == 0;
    if (op != opcode::request_sense) clear_sense();  // any other command ends the last one's sense
    note_block_range();
    if (!group_known(op)) return check_condition(sense_key::illegal_request, sense_code::invalid_command);
    if (c.cdb.back() & link_bit) return check_condition(sense_key::illegal_request, sense_code::invalid_field_in_cdb);
    if (op == opcode::inquiry) return inquiry(lun_present);
    if (op == opcode::request_sense) return request_sense(lun_present);
    if (!lun_present) return check_condition(sense_key::illegal_request, sense_code::lun_not_supported);
    if (s_.unit_attention) {
        s_.unit_attention = false;
        return check_condition(sense_key::unit_attention, sense_code::power_on_or_reset);
    }
    if (take_fault(FaultKind::not_ready) != nullptr) {
        check_condition(sense_key::not_ready, sense_code::not_ready);
        s_.sense_qualifier = 0x01;  // in process of becoming ready
        return;
    }

    switch (op) {
    case opcode::test_unit_ready: break;
    case opcode::read_capacity10: read_capacity(); break;
    case opcode::mode_sense6: mode_sense(); break;
    case opcode::read6:
    case opcode::read10:
    case opcode::write6:
    case opcode::write10:
        start_block_transfer(c.first_lba, c.total_blocks, op == opcode::read6 || op == opcode::read10);
        break;
    default: check_condition(sense_key::illegal_request, sense_code::invalid_command); break;
    }
}

// The blocks a READ or WRITE names, known before any fault kept to a block range is
// looked at.
void ScsiDisk::note_block_range() {
    Command& c = s_.command;
    const uint8_t* cdb = c.cdb.data();
    switch (cdb[0]) {
    case opcode::read6:
    case opcode::write6:
        c.first_lba = big_endian(cdb + 1, 3) & 0x1FFFFF;
        c.total_blocks = cdb[4] == 0 ? 256 : cdb[4];
        break;
    case opcode::read10:
    case opcode::write10:
        c.first_lba = big_endian(cdb + 2, 4);
        c.total_blocks = big_endian(cdb + 7, 2);
        break;
    default: return;
    }
    c.addresses_blocks = true;
}

// Data for the initiator, cut to its allocation length; none at all goes straight to
// STATUS.
void ScsiDisk::send_data(std::vector<uint8_t> bytes, uint32_t allocation_length) {
    if (bytes.size() > allocation_length) bytes.resize(allocation_length);
    if (bytes.empty()) return;
    s_.command.data = std::move(bytes);
    s_.command.data_phase = ScsiPhase::data_in;
    s_.command.stage = Stage::data;
}

// SCSI-2: an allocation length of 0 asks for the first four bytes. A pending unit
// attention is what it reports (and clears).
void ScsiDisk::request_sense(bool lun_present) {
    std::vector<uint8_t> sense;
    if (!lun_present) {
        sense = sense_data(sense_key::illegal_request, sense_code::lun_not_supported);
    } else if (s_.unit_attention) {
        s_.unit_attention = false;
        sense = sense_data(sense_key::unit_attention, sense_code::power_on_or_reset);
    } else {
        sense = sense_data(s_.sense_key, s_.sense_code);
        sense[13] = s_.sense_qualifier;
        if (s_.sense_valid) {  // the failing block in the information field
            sense[0] |= 0x80;
            put_big_endian(sense, 3, s_.sense_information, 4);
        }
    }
    clear_sense();
    uint8_t allocation = s_.command.cdb[4];
    send_data(std::move(sense), allocation == 0 ? 4 : allocation);
}

std::vector<uint8_t> ScsiDisk::sense_data(uint8_t key, uint8_t code) const {
    std::vector<uint8_t> sense(sense_length, 0);
    sense[0] = 0x70;  // current error, fixed format
    sense[2] = key;
    sense[7] = sense_length - 8;
    sense[12] = code;
    return sense;
}

void ScsiDisk::inquiry(bool lun_present) {
    const std::vector<uint8_t>& cdb = s_.command.cdb;
    bool vital_product_data = (cdb[1] & 0x01) || cdb[2] != 0;
    if (vital_product_data) return check_condition(sense_key::illegal_request, sense_code::invalid_field_in_cdb);
    std::vector<uint8_t> data(inquiry_length, 0);
    data[0] = lun_present ? 0x00 : no_device_here;  // direct-access device, connected
    data[2] = 0x02;  // SCSI-2
    data[3] = 0x02;  // SCSI-2 response data format
    data[4] = inquiry_length - 5;
    if (setup_.tagged) data[7] |= 0x02;                                // command queuing
    if (setup_.sdtr == SdtrAnswer::agree) data[7] |= 0x10;             // synchronous transfers
    put_text(data, 8, setup_.vendor, 8);
    put_text(data, 16, setup_.product, 16);
    put_text(data, 32, setup_.revision, 4);
    send_data(std::move(data), cdb[4]);
}

void ScsiDisk::read_capacity() {
    std::vector<uint8_t> data(8, 0);
    uint64_t last = block_count() - 1;
    put_big_endian(data, 0, uint32_t(std::min<uint64_t>(last, 0xFFFFFFFF)), 4);
    put_big_endian(data, 4, storage_->block_length(), 4);
    send_data(std::move(data), uint32_t(data.size()));
}

// The header and one block descriptor, and the caching page (write cache off: every
// write reaches the medium) when that or every page is asked for. The header's
// device-specific byte shows write protection.
void ScsiDisk::mode_sense() {
    const std::vector<uint8_t>& cdb = s_.command.cdb;
    uint8_t page = cdb[2] & 0x3F;
    bool block_descriptor = !(cdb[1] & 0x08);
    if (page != 0 && page != all_pages && page != caching_page)
        return check_condition(sense_key::illegal_request, sense_code::invalid_field_in_cdb);
    std::vector<uint8_t> data(4, 0);
    if (setup_.read_only || fault_covers(FaultKind::write_protect, 0, 0)) data[2] = 0x80;
    if (block_descriptor) {
        data[3] = 8;
        data.resize(12, 0);
        put_big_endian(data, 5, uint32_t(std::min<uint64_t>(block_count(), 0xFFFFFF)), 3);
        put_big_endian(data, 9, storage_->block_length(), 3);
    }
    if (page == all_pages || page == caching_page) {
        uint8_t caching[12] = {caching_page, 10};
        data.insert(data.end(), std::begin(caching), std::end(caching));
    }
    data[0] = uint8_t(data.size() - 1);
    send_data(std::move(data), cdb[4]);
}

// ---- the blocks of READ and WRITE ----

void ScsiDisk::start_block_transfer(uint64_t lba, uint64_t blocks, bool reading) {
    if (lba >= block_count() || lba + blocks > block_count())
        return check_condition(sense_key::illegal_request, sense_code::lba_out_of_range);
    if (!reading && (setup_.read_only || fault_covers(FaultKind::write_protect, lba, blocks)))
        return check_condition(sense_key::data_protect, sense_code::write_protected);
    if (blocks == 0) return;
    Command& c = s_.command;
    c.lba = c.first_lba = lba;
    c.blocks = c.total_blocks = blocks;
    c.block_transfer = true;
    c.medium_access = true;
    c.stage = Stage::data;
    c.data_phase = reading ? ScsiPhase::data_in : ScsiPhase::data_out;
    if (reading) load_next_block(c.data);
}

// The next block of a READ; a block the medium cannot give (or a medium-error fault
// covers, or a transfer-error fault strikes at) ends the command in CHECK CONDITION, naming the block.
bool ScsiDisk::load_next_block(std::vector<uint8_t>& out) {
    Command& c = s_.command;
    out.assign(storage_->block_length(), 0);
    bool bad = c.blocks == 0 || fault_covers(FaultKind::medium_error, c.lba, 1) ||
               take_fault(FaultKind::transfer_error) != nullptr;
    if (bad || !storage_->read_block(c.lba, out.data())) {
        out.clear();
        medium_error(sense_code::read_error, c.lba);
        return false;
    }
    ++c.lba;
    --c.blocks;
    return true;
}

// A whole block of a WRITE goes to the medium at once, and the last one is flushed
// there before STATUS can report GOOD.
bool ScsiDisk::store_block(const uint8_t* block) {
    Command& c = s_.command;
    if (fault_covers(FaultKind::medium_error, c.lba, 1) || take_fault(FaultKind::transfer_error) != nullptr ||
        !write_medium(c.lba, block)) {
        medium_error(sense_code::write_error, c.lba);
        return false;
    }
    ++c.lba;
    --c.blocks;
    if (c.blocks == 0) {
        if (!storage_->flush()) check_condition(sense_key::medium_error, sense_code::write_error);
        else c.stage = Stage::status;
    }
    return true;
}

void ScsiDisk::medium_error(uint8_t code, uint64_t lba) {
    check_condition(sense_key::medium_error, code);
    s_.sense_valid = true;
    s_.sense_information = uint32_t(lba);
}

void ScsiDisk::clear_sense() {
    s_.sense_key = sense_key::no_sense;
    s_.sense_code = sense_code::none;
    s_.sense_qualifier = 0;
    s_.sense_valid = false;
    s_.sense_information = 0;
}

// The one place the disk's blocks change.
bool ScsiDisk::write_medium(uint64_t lba, const uint8_t* block) {
    if (write_observer_ != nullptr) write_observer_->before_block_write(*storage_, lba);
    return storage_->write_block(lba, block);
}

} // namespace zintu::sim
