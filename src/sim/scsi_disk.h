#pragma once
// The simulated direct-access disk: one logical unit (LUN 0) of 512-byte blocks, kept
// in a DiskStorage, playing the target side of the bus.
//
// After selection it takes messages while the initiator holds ATN (IDENTIFY, extended
// messages; a synchronous transfer request gets an asynchronous answer, anything else
// it does not know a MESSAGE REJECT), then a 6, 10 or 12-byte CDB, then the data the
// command moves, the status byte and COMMAND COMPLETE. When the initiator releases ACK
// after that last message byte the disk leaves the bus. It never disconnects in the
// middle of a command. ATN raised at any moment takes it to MESSAGE OUT at its next
// phase change, and it changes phase only between bytes.
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "sim/disk_storage.h"
#include "sim/scsi_target.h"

namespace zintu::sim {

namespace scsi_status {
constexpr uint8_t good = 0x00, check_condition = 0x02;
} // namespace scsi_status

namespace scsi_message {
constexpr uint8_t command_complete = 0x00, extended = 0x01, abort = 0x06, message_reject = 0x07,
                  no_operation = 0x08, bus_device_reset = 0x0C, identify = 0x80;
constexpr uint8_t synchronous_transfer_request = 0x01;  // extended message code
} // namespace scsi_message

namespace sense_key {
constexpr uint8_t no_sense = 0x00, medium_error = 0x03, illegal_request = 0x05;
} // namespace sense_key

// Additional sense codes the disk reports.
namespace sense_code {
constexpr uint8_t none = 0x00, write_error = 0x0C, read_error = 0x11, invalid_command = 0x20,
                  lba_out_of_range = 0x21, invalid_field_in_cdb = 0x24, lun_not_supported = 0x25;
} // namespace sense_code

class ScsiDisk final : public ScsiTarget {
public:
    static constexpr uint8_t default_id = 0;
    static constexpr uint32_t block_size = DiskStorage::block_size;
    static constexpr uint64_t default_blocks = 2048;

    explicit ScsiDisk(std::unique_ptr<DiskStorage> storage);

    void reset() override;
    void selected(bool attention) override;
    bool busy() const override { return busy_; }
    bool requesting() const override { return req_; }
    ScsiPhase phase() const override { return phase_; }
    uint8_t data() const override;
    void acknowledge(uint8_t initiator_byte) override;
    void release_acknowledge() override;
    void set_attention(bool asserted) override { atn_ = asserted; }

    DiskStorage& storage() { return *storage_; }
    uint64_t block_count() const { return storage_->block_count(); }

private:
    // Where the command stands; the phase follows from it, ATN and pending messages.
    enum class Stage { command, data, status, command_complete, done };

    void enter_next_phase();
    void enter_phase(ScsiPhase phase, std::vector<uint8_t> bytes = {});
    void finish_phase();
    bool phase_wants_more() const;
    void leave_bus();

    void take_message_byte(uint8_t byte);
    bool message_complete() const;
    void end_message();
    void take_command_byte(uint8_t byte);
    void execute_command();
    bool load_next_block(std::vector<uint8_t>& out);
    void end_data_out_block();

    void check_condition(uint8_t key, uint8_t code);
    void send_data(std::vector<uint8_t> bytes, uint32_t allocation_length);
    void start_block_transfer(uint64_t lba, uint64_t blocks, bool reading);
    void inquiry();
    void request_sense();
    void read_capacity();
    void mode_sense();
    std::vector<uint8_t> sense_data() const;

    std::unique_ptr<DiskStorage> storage_;

    bool busy_ = false;
    bool req_ = false;
    bool atn_ = false;
    ScsiPhase phase_ = ScsiPhase::data_out;
    std::vector<uint8_t> bytes_;  // this phase's bytes: to send, or received so far
    size_t index_ = 0;            // the byte on offer in an in phase
    size_t expected_ = 0;         // bytes an out phase takes (COMMAND, DATA OUT)

    bool identified_ = false;
    uint8_t lun_ = 0;
    bool disconnect_privilege_ = false;
    std::vector<uint8_t> message_;   // the message coming in MESSAGE OUT
    std::deque<uint8_t> replies_;    // messages owed to the initiator
    bool leave_after_messages_ = false;  // ABORT or BUS DEVICE RESET taken

    Stage stage_ = Stage::command;
    std::vector<uint8_t> cdb_;
    std::vector<uint8_t> data_;      // the first bytes of DATA IN, ready for the phase
    uint8_t status_ = scsi_status::good;
    ScsiPhase data_phase_ = ScsiPhase::data_in;
    uint64_t transfer_lba_ = 0;      // next block of a READ or WRITE
    uint64_t transfer_blocks_ = 0;   // blocks still to move after the one in bytes_

    uint8_t sense_key_ = sense_key::no_sense;
    uint8_t sense_code_ = sense_code::none;
};

} // namespace zintu::sim
