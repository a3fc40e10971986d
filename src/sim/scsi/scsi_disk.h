#pragma once
// The simulated direct-access disk: logical unit 0 of blocks kept in a DiskStorage,
// playing the target side of the bus as its TargetSetup says (sim/scsi/target_setup.h).
//
// After selection it takes messages while the initiator holds ATN (IDENTIFY, SIMPLE
// QUEUE TAG when tagged, extended messages: a synchronous transfer request is answered
// as the setup says, anything else it does not know gets MESSAGE REJECT), then a 6, 10
// or 12-byte CDB, then the data the command moves, the status byte and COMMAND
// COMPLETE. When the initiator releases ACK after that last message byte the disk
// leaves the bus. ATN raised at any moment takes it to MESSAGE OUT at its next phase
// change or message boundary, and it changes phase only between bytes.
//
// Choices where SCSI-2 leaves room, or the disk keeps it simple:
//   - Disconnecting (privilege from IDENTIFY, and the setup's `disconnect`): after the
//     command of a READ or WRITE that will move data, and/or after every
//     `disconnect_blocks` blocks of its data phase while blocks remain. It sends SAVE
//     DATA POINTERS (only when data moved since the last save) and DISCONNECT; when the
//     initiator releases ACK after DISCONNECT it leaves the bus. Its reselection is due
//     `reselect_delay_us` later (timed from its latest disconnect); it reselects with
//     IDENTIFY, SIMPLE QUEUE TAG for a tagged command, RESTORE POINTERS if set up, and
//     goes on from the saved pointer. Of several outstanding commands it reselects for
//     the oldest (`in-order`) or the newest (`reversed`).
//   - A MESSAGE REJECT drops the message last sent: after SDTR the disk is
//     asynchronous, after DISCONNECT it goes on connected.
//   - Selected while it holds a disconnected command, an untagged command, or any
//     command of an untagged target, is answered BUSY; a tagged command beyond the
//     queue depth QUEUE FULL. BUSY from a busy fault comes after the CDB.
//   - The sense data stay until the next command (REQUEST SENSE returns and clears
//     them); a pending UNIT ATTENTION (after power-up or a bus reset when set up, and
//     always after a reset a target drove) ends the next command but INQUIRY and
//     REQUEST SENSE in CHECK CONDITION, and REQUEST SENSE reports it.
//   - LUNs other than 0: INQUIRY answers GOOD with peripheral qualifier 3 (no device
//     there), REQUEST SENSE GOOD with ILLEGAL REQUEST, LOGICAL UNIT NOT SUPPORTED; every
//     other command ends in CHECK CONDITION with that sense.
//   - A medium-error fault fails a READ or WRITE that touches its blocks before any
//     data move; a failing medium is MEDIUM ERROR, never GOOD.
//
// Every block written reaches the storage through `write_medium`, and the whole
// protocol state is the copyable `State`, so a snapshot of the disk is its State and
// its storage.
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "sim/scsi/disk_storage.h"
#include "sim/scsi/scsi_target.h"
#include "sim/scsi/target_setup.h"

namespace zintu::sim {

namespace scsi_status {
constexpr uint8_t good = 0x00, check_condition = 0x02, busy = 0x08, queue_full = 0x28;
} // namespace scsi_status

namespace scsi_message {
constexpr uint8_t command_complete = 0x00, extended = 0x01, save_data_pointers = 0x02, restore_pointers = 0x03,
                  disconnect = 0x04, abort = 0x06, message_reject = 0x07, no_operation = 0x08,
                  bus_device_reset = 0x0C, simple_queue_tag = 0x20, head_of_queue_tag = 0x21,
                  ordered_queue_tag = 0x22, identify = 0x80;
constexpr uint8_t synchronous_transfer_request = 0x01;  // extended message code
} // namespace scsi_message

namespace sense_key {
constexpr uint8_t no_sense = 0x00, medium_error = 0x03, illegal_request = 0x05, unit_attention = 0x06,
                  data_protect = 0x07;
} // namespace sense_key

// Additional sense codes the disk reports.
namespace sense_code {
constexpr uint8_t none = 0x00, write_error = 0x0C, read_error = 0x11, invalid_command = 0x20,
                  lba_out_of_range = 0x21, invalid_field_in_cdb = 0x24, lun_not_supported = 0x25,
                  write_protected = 0x27, power_on_or_reset = 0x29;
} // namespace sense_code

class ScsiDisk final : public ScsiTarget {
public:
    static constexpr uint8_t default_id = 0;
    static constexpr uint32_t block_size = DiskStorage::block_size;
    static constexpr uint64_t default_blocks = 2048;

    explicit ScsiDisk(std::unique_ptr<DiskStorage> storage, TargetSetup setup = {});

    void reset() override;
    void selected(bool attention) override;
    bool busy() const override { return s_.busy; }
    bool requesting() const override { return s_.req; }
    ScsiPhase phase() const override { return s_.phase; }
    uint8_t data() const override;
    void acknowledge(uint8_t initiator_byte) override;
    void release_acknowledge() override;
    void set_attention(bool asserted) override { s_.atn = asserted; }

    void attached(ScsiBus& bus, uint8_t id) override;
    bool answers_selection() override;
    void reset_by_target() override;
    uint64_t reselection_due() const override;
    uint8_t reselection_initiator() const override;
    void reselected() override;
    void reselection_timed_out() override;
    uint8_t synchronous_offset() const override { return s_.sync_offset; }
    bool checks_transfer_mode() const override { return setup_.checks_transfer_mode; }
    bool parity_error() const override { return s_.parity_on_byte && s_.req; }
    bool drives_reset() const override { return s_.drives_reset; }

    DiskStorage& storage() { return *storage_; }
    uint64_t block_count() const { return storage_->block_count(); }
    const TargetSetup& setup() const { return setup_; }

    // Where a command stands; the phase follows from it, ATN and pending messages.
    enum class Stage : uint8_t { command, data, status, command_complete, done };

    struct Command {
        uint8_t lun = 0;
        int tag = -1;                // -1: untagged
        uint8_t initiator = 0x80;    // the ID bit of the initiator, for the reselection
        uint64_t order = 0;          // arrival, for the reselection order
        Stage stage = Stage::command;
        std::vector<uint8_t> cdb;
        uint8_t status = scsi_status::good;
        ScsiPhase data_phase = ScsiPhase::data_in;
        std::vector<uint8_t> data;   // the next DATA IN bytes, ready for the phase
        bool block_transfer = false;
        bool medium_access = false;  // a READ or WRITE that moves blocks
        uint64_t lba = 0;            // next block of a READ or WRITE
        uint64_t blocks = 0;         // READ: blocks to load after `data`; WRITE: blocks still to come
        uint32_t blocks_this_connection = 0;
        bool moved_since_save = false;
    };

    // Everything the disk knows but its blocks.
    struct State {
        // The lines and the phase in progress.
        bool busy = false, req = false, atn = false;
        ScsiPhase phase = ScsiPhase::data_out;
        std::vector<uint8_t> bytes;  // this phase's bytes: to send, or received so far
        size_t index = 0;            // the byte on offer in an in phase
        size_t expected = 0;         // bytes an out phase takes (COMMAND, DATA OUT)
        // This connection.
        bool identified = false;
        uint8_t lun = 0;
        bool disconnect_privilege = false;
        int tag = -1;
        uint8_t initiator = 0x80;
        std::vector<uint8_t> message;            // the message coming in MESSAGE OUT
        std::deque<std::vector<uint8_t>> owed;   // messages owed to the initiator
        std::vector<uint8_t> last_sent;          // the message last sent whole
        bool leave_after_messages = false;       // ABORT or BUS DEVICE RESET taken
        bool disconnect_pending = false;         // DISCONNECT sent: leave at the next change
        bool busy_this_selection = false;
        bool parity_on_byte = false;             // the byte on offer carries a parity error
        bool drives_reset = false;
        Command command;
        // Across connections.
        std::vector<Command> disconnected;
        uint64_t reselect_at = never;
        uint64_t arrivals = 0;
        uint8_t sense_key = sense_key::no_sense;
        uint8_t sense_code = sense_code::none;
        bool unit_attention = false;
        uint8_t sync_offset = 0, sync_period = 0;
        uint32_t selections = 0;
        std::vector<uint32_t> fault_uses;        // per fault of the setup
    };
    // Hears of each block before it is written (null: nobody).
    void set_block_write_observer(BlockWriteObserver* observer) { write_observer_ = observer; }

    const State& state() const { return s_; }
    void restore(const State& state) { s_ = state; }

private:
    void start_connection();
    void enter_next_phase();
    void enter_phase(ScsiPhase phase, std::vector<uint8_t> bytes = {});
    void finish_phase();
    bool phase_wants_more() const;
    void leave_bus();
    void disconnect_now();
    void apply_phase_faults(ScsiPhase phase);

    void take_message_byte(uint8_t byte);
    void end_message();
    void message_rejected();
    void answer_sdtr(uint8_t period, uint8_t offset);
    void take_command_byte(uint8_t byte);
    void execute_command();
    bool queue_refuses();
    bool load_next_block(std::vector<uint8_t>& out);
    void end_data_in_block();
    void end_data_out_block();
    bool write_medium(uint64_t lba, const uint8_t* block);
    bool may_disconnect(DisconnectWhen when) const;
    void owe_disconnect();

    void check_condition(uint8_t key, uint8_t code);
    void send_data(std::vector<uint8_t> bytes, uint32_t allocation_length);
    void start_block_transfer(uint64_t lba, uint64_t blocks, bool reading);
    void inquiry(bool lun_present);
    void request_sense(bool lun_present);
    void read_capacity();
    void mode_sense();
    std::vector<uint8_t> sense_data(uint8_t key, uint8_t code) const;

    bool fault_armed(size_t index) const;
    bool take_fault(FaultKind kind, ScsiPhase phase);
    bool fault_covers(FaultKind kind, uint64_t lba, uint64_t blocks) const;
    uint64_t now() const;

    std::unique_ptr<DiskStorage> storage_;
    BlockWriteObserver* write_observer_ = nullptr;
    TargetSetup setup_;
    ScsiBus* bus_ = nullptr;
    uint8_t id_ = 0;
    State s_;
};

} // namespace zintu::sim
