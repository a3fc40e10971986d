#pragma once
// What a simulated target knows, as plain values: the codes of its protocol and of its
// command set, the command in progress and the whole state a snapshot copies (its
// medium's blocks aside).
#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <vector>

#include "sim/scsi/scsi_bus.h"

namespace zintu::sim {

namespace scsi_status {
constexpr uint8_t good = 0x00, check_condition = 0x02, busy = 0x08, queue_full = 0x28;
} // namespace scsi_status

namespace scsi_message {
constexpr uint8_t command_complete = 0x00, extended = 0x01, save_data_pointers = 0x02, restore_pointers = 0x03,
                  disconnect = 0x04, initiator_detected_error = 0x05, abort = 0x06, message_reject = 0x07,
                  no_operation = 0x08, message_parity_error = 0x09, bus_device_reset = 0x0C, abort_tag = 0x0D,
                  clear_queue = 0x0E, simple_queue_tag = 0x20, head_of_queue_tag = 0x21,
                  ordered_queue_tag = 0x22, identify = 0x80;
constexpr uint8_t synchronous_transfer_request = 0x01;  // extended message code
} // namespace scsi_message

namespace sense_key {
constexpr uint8_t no_sense = 0x00, medium_error = 0x03, illegal_request = 0x05, unit_attention = 0x06,
                  data_protect = 0x07, aborted_command = 0x0B, not_ready = 0x02;
} // namespace sense_key

// Additional sense codes the targets report.
namespace sense_code {
constexpr uint8_t none = 0x00, not_ready = 0x04, write_error = 0x0C, read_error = 0x11, invalid_command = 0x20,
                  lba_out_of_range = 0x21, invalid_field_in_cdb = 0x24, lun_not_supported = 0x25,
                  write_protected = 0x27, power_on_or_reset = 0x29, scsi_parity_error = 0x47,
                  initiator_detected_error = 0x48, overlapped_commands = 0x4E;
} // namespace sense_code

// Where a command stands; the phase follows from it, ATN and pending messages.
enum class CommandStage : uint8_t { command, data, status, command_complete, done };

struct TargetCommand {
    uint8_t lun = 0;
    int tag = -1;                // -1: untagged
    uint8_t queue_message = 0;   // SIMPLE, HEAD OF QUEUE or ORDERED QUEUE TAG; 0 untagged
    uint8_t initiator = 0x80;    // the ID bit of the initiator, for the reselection
    uint64_t order = 0;          // arrival, for the reselection order
    CommandStage stage = CommandStage::command;
    std::vector<uint8_t> cdb;
    uint8_t status = scsi_status::good;
    ScsiPhase data_phase = ScsiPhase::data_in;
    std::vector<uint8_t> data;   // the next DATA IN bytes, ready for the phase
    bool block_transfer = false;
    bool medium_access = false;  // a READ or WRITE that moves blocks
    bool addresses_blocks = false;  // a READ or WRITE: first_lba and total_blocks are its range
    uint64_t lba = 0;            // next block of a READ or WRITE
    uint64_t blocks = 0;         // READ: blocks to load after `data`; WRITE: blocks still to come
    uint64_t first_lba = 0, total_blocks = 0;  // the whole transfer
    uint64_t blocks_moved = 0;   // whole blocks the initiator took or gave
    uint64_t saved_blocks = 0;   // blocks_moved at the saved pointer
    uint32_t blocks_this_connection = 0;
    bool moved_since_save = false;
};

// Everything a target knows but its blocks.
struct TargetState {
    static constexpr uint64_t never = std::numeric_limits<uint64_t>::max();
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
    uint8_t queue_message = 0;
    uint8_t initiator = 0x80;
    std::vector<uint8_t> message;            // the message coming in MESSAGE OUT
    bool message_parity = false;             // a MESSAGE OUT byte came bad: the messages again
    bool outgoing_parity = false;            // a COMMAND or DATA OUT byte came bad
    bool reply_now = false;                  // a reject goes before the next MESSAGE OUT byte
    std::deque<std::vector<uint8_t>> owed;   // messages owed to the initiator
    std::vector<uint8_t> last_sent;          // the message last sent whole
    bool leave_after_messages = false;       // ABORT, ABORT TAG, CLEAR QUEUE or BUS DEVICE RESET taken
    bool reset_after_messages = false;       // BUS DEVICE RESET: a hard reset as it leaves
    bool disconnect_pending = false;         // DISCONNECT sent: leave at the next change
    bool busy_this_selection = false;
    uint32_t parity_byte = 0;                // this phase's byte (from 1) a parity fault spoils; 0: none
    uint32_t phase_byte = 0;                 // bytes of this phase moved
    bool drives_reset = false;
    TargetCommand command;
    // Across connections.
    std::vector<TargetCommand> disconnected;
    uint64_t reselect_at = never;
    uint64_t arrivals = 0;
    uint8_t sense_key = sense_key::no_sense;
    uint8_t sense_code = sense_code::none;
    uint8_t sense_qualifier = 0;
    bool sense_valid = false;                // the information field holds a block
    uint32_t sense_information = 0;
    bool unit_attention = false;
    uint8_t sync_offset = 0, sync_period = 0;
    bool sdtr_started = false;               // the target's own SDTR went out since the last reset
    bool sdtr_awaiting = false;              // ... and the initiator's answer is still to come
    uint32_t selections = 0;
    std::vector<uint32_t> fault_uses;        // per fault of the setup
};

} // namespace zintu::sim
