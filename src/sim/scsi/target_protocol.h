#pragma once
// The target side of the SCSI-2 protocol, as a TargetSetup says it behaves: phases,
// messages, disconnects and reselections, tagged queuing, the faults a bus description
// schedules on the lines. What a command does (its data, its status, its sense) is the
// command set's, in the class built on this one (sim/scsi/scsi_disk.h).
//
// After selection it takes messages while the initiator holds ATN (IDENTIFY, SIMPLE
// QUEUE TAG when tagged, extended messages: a synchronous transfer request is answered
// as the setup says, anything else it does not know gets MESSAGE REJECT), then a 6, 10
// or 12-byte CDB, then the data the command moves, the status byte and COMMAND
// COMPLETE. When the initiator releases ACK after that last message byte the target
// leaves the bus. ATN raised at any moment takes it to MESSAGE OUT at its next phase
// change or message boundary, and it changes phase only between bytes.
//
// Choices where SCSI-2 leaves room, or the target keeps it simple:
//   - Disconnecting (privilege from IDENTIFY, and the setup's `disconnect`): after the
//     command of a READ or WRITE that will move data, and/or after every
//     `disconnect_blocks` blocks of its data phase while blocks remain. It sends SAVE
//     DATA POINTERS (only when data moved since the last save) and DISCONNECT; when the
//     initiator releases ACK after DISCONNECT it leaves the bus. Its reselection is due
//     `reselect_delay_us` later (timed from its latest disconnect); it reselects with
//     IDENTIFY, SIMPLE QUEUE TAG for a tagged command, RESTORE POINTERS if set up, and
//     goes on from the saved pointer. Of several outstanding commands it reselects for
//     the oldest (`in-order`) or the newest (`reversed`).
//   - A MESSAGE REJECT drops the message last sent: after SDTR the target is
//     asynchronous, after DISCONNECT it goes on connected.
//   - Selected while it holds a disconnected command, an untagged command, or any
//     command of an untagged target, is answered BUSY; a tagged command beyond the
//     queue depth QUEUE FULL. BUSY from a busy fault comes after the CDB.
//
// The whole protocol state is the copyable `TargetState`.
#include <cstdint>
#include <vector>

#include "sim/scsi/target.h"

namespace zintu::sim {

class TargetProtocol : public Target {
public:
    using State = TargetState;
    using Command = TargetCommand;
    using Stage = CommandStage;

    explicit TargetProtocol(TargetSetup setup);

    void reset() override;
    void selected(bool attention, uint8_t initiator) override;
    bool busy() const override { return s_.busy; }
    bool requesting() const override { return s_.req; }
    ScsiPhase phase() const override { return s_.phase; }
    uint8_t data() const override;
    void acknowledge(uint8_t initiator_byte, bool bad_parity) override;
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
    uint8_t synchronous_period() const override { return s_.sync_offset != 0 ? s_.sync_period : 0; }
    bool checks_transfer_mode() const override { return setup_.checks_transfer_mode; }
    bool parity_error() const override { return parity_on_byte() && is_input(s_.phase); }
    bool drives_reset() const override { return s_.drives_reset; }
    bool parity_fault_on_byte() const override { return parity_on_byte(); }

    const TargetSetup& setup() const override { return setup_; }
    const State& state() const override { return s_; }
    void restore(const State& state) override { s_ = state; }

protected:
    // The command set's part. `execute` acts on the CDB of s_.command (LUN, tag and
    // status GOOD already set, stage STATUS): it sets the status, the data to send or
    // the blocks to move, and the sense. `load_next_block` gives the next block of a
    // READ (false: the command ended in CHECK CONDITION); `store_block` takes a whole
    // block of a WRITE, moves the command on and, after the last, sets STATUS (false:
    // it ended in CHECK CONDITION). `block_length` is what DATA OUT takes at a time.
    virtual void execute() = 0;
    virtual bool load_next_block(std::vector<uint8_t>& out) = 0;
    virtual bool store_block(const uint8_t* block) = 0;
    virtual uint32_t block_length() const = 0;

    // Shared with the command set.
    void check_condition(uint8_t key, uint8_t code);
    bool fault_covers(FaultKind kind, uint64_t lba, uint64_t blocks) const;
    // One strike of an armed fault of this kind (and phase, for the phase faults); null
    // when none is left.
    const FaultSetup* take_fault(FaultKind kind, ScsiPhase phase = ScsiPhase::data_out);

    TargetSetup setup_;
    State s_;

private:
    void start_connection();
    void enter_next_phase();
    void enter_phase(ScsiPhase phase, std::vector<uint8_t> bytes = {});
    void finish_phase();
    bool phase_wants_more() const;
    void leave_bus();
    void disconnect_now();
    void apply_phase_faults(ScsiPhase phase);

    // MESSAGE OUT (target_messages.cpp).
    void take_message_byte(uint8_t byte, bool bad_parity);
    void end_message();
    void reject_message();
    void message_rejected();
    void initiator_detected_error();
    void answer_sdtr(uint8_t period, uint8_t offset);
    void start_own_sdtr();

    // The commands kept while disconnected (target_queue.cpp).
    enum class AbortScope : uint8_t { initiator, tag, logical_unit };
    bool queue_refuses();
    bool overlapped();
    void abort_commands(AbortScope scope);
    void owe_reselection_messages(const Command& c);
    int unused_tag(int own) const;

    void take_command_byte(uint8_t byte);
    void command_received();
    void end_data_in_block();
    void end_data_out_block();
    bool may_disconnect(DisconnectWhen when) const;
    void owe_disconnect();

    bool fault_armed(size_t index) const;
    bool fault_fits_command(const FaultSetup& f) const;
    bool parity_on_byte() const { return s_.req && s_.parity_byte == s_.phase_byte + 1; }
    uint64_t now() const;

    ScsiBus* bus_ = nullptr;
    uint8_t id_ = 0;
};

} // namespace zintu::sim
