// Targets set up as a bus description sets them up, driven through the bus byte by
// byte: disconnect and reselection, tagged commands, negotiation, refusals, faults.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "sim/scsi/scsi_disk.h"
#include "sim/scsi_initiator.h"
#include "sim/scsi/scsi_target.h"

namespace zintu::sim {
namespace {

using test::read10;
using test::TestInitiator;
using test::Transcript;
using test::pattern;
using test::request_sense;
using test::test_unit_ready;
using test::write10;
using Bytes = std::vector<uint8_t>;
using P = ScsiPhase;

// IDENTIFY is 0x80 plus the LUN in the low bits; 0x40 grants the target the right to disconnect.
// So 0xC0 is LUN 0 with the privilege, a plain 0x80 is LUN 0 without it, and 0x81 further down
// addresses LUN 1.
constexpr uint8_t identify_may_disconnect = 0xC0;

// Byte 4 is the allocation length: the target may return up to 36 bytes, the standard INQUIRY
// data.
const Bytes inquiry = {0x12, 0, 0, 0, 36, 0};


// Fixture with one bus, the disks on it and an initiator at ID 7. The bus clock moves when a test
// calls set_time() or advance_to(), so commands run back to back share the same time and due times
// can be checked exactly.
class World : public ::testing::Test {
protected:
    // Puts a zero-filled memory disk on the bus at setup.id. The disks are held by pointer, so the
    // returned reference stays valid when a later add() makes the vector grow.
    ScsiDisk& add(TargetSetup setup, uint64_t blocks = 64) {
        disks.push_back(std::make_unique<ScsiDisk>(std::make_unique<MemoryDisk>(blocks), setup));
        bus.attach(setup.id, *disks.back());
        disks.back()->reset();
        return *disks.back();
    }
    // Base setup for tests about bus behaviour. The transfer mode check is switched on here
    // because Negotiation asks the bus about mismatches; with_fault() leaves it at its default.
    static TargetSetup setup_at(uint8_t id) {
        TargetSetup s;
        s.id = id;
        s.checks_transfer_mode = true;
        return s;
    }
    // Writes straight to the storage, so no command runs and no fault or disconnect is involved.
    // The bytes depend on where the pattern starts: the second block of pattern(8, 2) begins with
    // 56 + 1 + 10 = 67, but pattern(9, 1) begins with 63. Compare with the same first block and
    // count that were filled.
    void fill(ScsiDisk& disk, uint32_t first, uint32_t blocks) {
        Bytes bytes = pattern(first, blocks);
        for (uint32_t b = 0; b < blocks; ++b) disk.storage().write_block(first + b, &bytes[size_t(b) * 512]);
    }
    // Time passes until the due reselection is on the bus; the initiator answers it.
    Transcript reselected_by(int id, const Bytes& data_out = {}) {
        // Needs a disconnected command waiting; with none, the next event time is
        // ScsiTarget::never and no reselection can follow.
        bus.advance_to(bus.next_event_time());
        EXPECT_TRUE(bus.reselecting());
        // Both parties' ID bits are on the data lines: 0x80 for the initiator and one for the
        // target, so target 4 gives 0x90.
        EXPECT_EQ(bus.reselection_ids(), uint8_t(0x80 | 1u << id));
        // I/O together with SEL marks a reselection; in a selection by the initiator I/O is off.
        EXPECT_EQ(bus.control_lines(), scsi_line::sel | scsi_line::io);
        EXPECT_TRUE(bus.answer_reselection());
        EXPECT_EQ(bus.connected_id(), id);
        // No messages and no CDB are supplied, since the target already has its command from the
        // earlier connection. What is left is data, status and message bytes.
        return initiator.follow({}, {}, data_out);
    }

    // The bus is declared first, so it is built before the initiator that refers to it and
    // destroyed after the disks and the initiator.
    ScsiBus bus;
    std::vector<std::unique_ptr<ScsiDisk>> disks;
    TestInitiator initiator{bus};
};

// --- disconnect and reselection ---

TEST_F(World, ReadDisconnectsAfterTheCommandAndEveryFourBlocksAndEndsWithAllItsData) {
    // 16 blocks in bursts of 4 take four connections after the one that carried the command. The
    // clock starts at 1000 so that the due time, 1000 + 200 = 1200, is seen to count from the
    // disconnect and not from zero.
    TargetSetup s = setup_at(0);
    s.disconnect = DisconnectWhen::both;
    s.disconnect_blocks = 4;
    s.reselect_delay_us = 200;
    ScsiDisk& disk = add(s);
    fill(disk, 8, 16);
    bus.set_time(1000);

    Transcript first = initiator.run(0, {identify_may_disconnect}, read10(8, 16));
    EXPECT_EQ(first.phases, (std::vector<P>{P::message_out, P::command, P::message_in}));
    EXPECT_EQ(first.message_in, Bytes{scsi_message::disconnect}) << "no data moved: nothing to save";
    EXPECT_TRUE(first.bus_free);
    EXPECT_EQ(bus.next_event_time(), 1200u);
    // One unit before the due time nothing may be on the bus yet.
    bus.advance_to(1199);
    EXPECT_FALSE(bus.reselecting());

    Bytes data;
    for (int connection = 0; connection < 4; ++connection) {
        Transcript t = reselected_by(0);
        EXPECT_EQ(t.message_in.front(), 0x80) << "IDENTIFY first";
        EXPECT_EQ(t.data_in.size(), 4u * 512);
        data.insert(data.end(), t.data_in.begin(), t.data_in.end());
        // Once data has moved, SAVE DATA POINTERS must come before DISCONNECT, or the initiator
        // would resume from its old pointers. The fourth burst finishes the transfer, so status
        // and COMMAND COMPLETE follow in the same connection.
        if (connection < 3) {
            EXPECT_EQ(t.message_in, (Bytes{0x80, scsi_message::save_data_pointers, scsi_message::disconnect}));
        } else {
            EXPECT_EQ(t.status, Bytes{scsi_status::good});
            EXPECT_EQ(t.message_in, (Bytes{0x80, scsi_message::command_complete}));
        }
        EXPECT_TRUE(t.bus_free);
    }
    EXPECT_EQ(data, pattern(8, 16));
    // With the command finished, no further reselection may be pending.
    EXPECT_EQ(bus.next_event_time(), ScsiTarget::never);
}

TEST_F(World, WriteDisconnectingInItsDataReachesTheMediumWhole) {
    // Five blocks in bursts of two split as 2, 2 and 1. With during_data there is no disconnect
    // between command and data, so the first connection already takes 1024 bytes.
    TargetSetup s = setup_at(2);
    s.disconnect = DisconnectWhen::during_data;
    s.disconnect_blocks = 2;
    s.restore_pointers = true;
    ScsiDisk& disk = add(s);
    const Bytes written = pattern(3, 5);
    // Each connection is handed just the bytes of its own burst. The initiator sends 0 for missing
    // bytes, so a target that asked for too many would leave zeros on the medium and fail the
    // final comparison.
    Transcript first = initiator.run(2, {identify_may_disconnect}, write10(3, 5), Bytes(written.begin(), written.begin() + 1024));
    EXPECT_EQ(first.message_in, (Bytes{scsi_message::save_data_pointers, scsi_message::disconnect}));
    // The pass at 1024 ends at 2048 and expects another disconnect; the pass at 2048 ends at 2560,
    // the full size, and expects status.
    for (size_t at = 1024; at < written.size(); at += 1024) {
        size_t end = std::min(written.size(), at + 1024);
        Transcript t = reselected_by(2, Bytes(written.begin() + long(at), written.begin() + long(end)));
        // RESTORE POINTERS comes right after IDENTIFY, before any data, so that the transfer
        // resumes at the pointers saved before the disconnect.
        EXPECT_EQ((Bytes(t.message_in.begin(), t.message_in.begin() + 2)), (Bytes{0x80, scsi_message::restore_pointers}));
        if (end < written.size()) {
            EXPECT_EQ((Bytes(t.message_in.begin() + 2, t.message_in.end())),
                      (Bytes{scsi_message::save_data_pointers, scsi_message::disconnect}));
        } else {
            EXPECT_EQ(t.status, Bytes{scsi_status::good});
        }
    }
    Bytes on_disk(written.size());
    for (uint32_t b = 0; b < 5; ++b) disk.storage().read_block(3 + b, &on_disk[size_t(b) * 512]);
    EXPECT_EQ(on_disk, written);
}

TEST_F(World, OfTwoTargetsTheOneDueFirstReselectsFirst) {
    // The slow target gets its command first, so serving them in order of arrival would fail here.
    // Both commands start at time 0 and come due at 900 and 100.
    TargetSetup slow = setup_at(1), quick = setup_at(4);
    slow.disconnect = quick.disconnect = DisconnectWhen::after_command;
    slow.reselect_delay_us = 900;
    quick.reselect_delay_us = 100;
    // Different patterns on the two disks show which one sent the data, besides the ID checked in
    // reselected_by().
    fill(add(slow), 0, 1);
    fill(add(quick), 5, 1);
    EXPECT_TRUE(initiator.run(1, {identify_may_disconnect}, read10(0, 1)).bus_free);
    EXPECT_TRUE(initiator.run(4, {identify_may_disconnect}, read10(5, 1)).bus_free);
    Transcript a = reselected_by(4);
    EXPECT_EQ(a.data_in, pattern(5, 1));
    Transcript b = reselected_by(1);
    EXPECT_EQ(b.data_in, pattern(0, 1));
}

TEST_F(World, TargetsDueAtOnceArbitrateAndTheHighestIdWins) {
    // Both commands are issued at the same time with the same default delay, so they come due
    // together. The expected 0xA0 is the initiator's 0x80 plus 1 << 5; the bit of the losing
    // target 2, 0x04, is absent.
    TargetSetup low = setup_at(2), high = setup_at(5);
    low.disconnect = high.disconnect = DisconnectWhen::after_command;
    add(low);
    add(high);
    initiator.run(2, {identify_may_disconnect}, read10(0, 1));
    initiator.run(5, {identify_may_disconnect}, read10(0, 1));
    bus.advance_to(10'000);
    EXPECT_EQ(bus.reselection_ids(), 0xA0);
}

TEST_F(World, AnUnansweredReselectionTimesOutAndComesAgainAfterTheDelay) {
    TargetSetup s = setup_at(3);
    s.disconnect = DisconnectWhen::after_command;
    s.reselect_delay_us = 500;
    add(s);
    initiator.run(3, {identify_may_disconnect}, read10(0, 1));
    // The reselection appears at 500 and must hold the bus for the whole timeout: still there one
    // unit before the end, gone exactly at the end.
    bus.advance_to(500);
    ASSERT_TRUE(bus.reselecting());
    bus.advance_to(500 + ScsiBus::reselection_timeout_units - 1);
    EXPECT_TRUE(bus.reselecting());
    bus.advance_to(500 + ScsiBus::reselection_timeout_units);
    EXPECT_FALSE(bus.reselecting());
    EXPECT_EQ(bus.control_lines(), 0);
    // The second 500 is the reselect delay again, counted from the timeout and not from the first
    // attempt. The command survives the failed attempt and completes on the next one.
    EXPECT_EQ(bus.next_event_time(), 500 + ScsiBus::reselection_timeout_units + 500);
    Transcript t = reselected_by(3);
    EXPECT_EQ(t.status, Bytes{scsi_status::good});
}

TEST_F(World, WithoutThePrivilegeOrWithoutAtnTheTargetNeverDisconnects) {
    // The setup would disconnect after the command and after each block, so any disconnect would
    // show as an extra message. The two message lists are IDENTIFY without the privilege and no
    // messages at all, which makes run() select without ATN.
    TargetSetup s = setup_at(0);
    s.disconnect = DisconnectWhen::both;
    s.disconnect_blocks = 1;
    add(s);
    for (const Bytes& messages : {Bytes{0x80}, Bytes{}}) {
        Transcript t = initiator.run(0, messages, read10(0, 3));
        EXPECT_EQ(t.data_in.size(), 3u * 512);
        EXPECT_EQ(t.message_in, Bytes{scsi_message::command_complete});
    }
}

// The initiator raises ATN on DISCONNECT and rejects it: the target stays.
TEST_F(World, ARejectedDisconnectKeepsTheTargetOnTheBus) {
    TargetSetup s = setup_at(0);
    s.disconnect = DisconnectWhen::after_command;
    add(s);
    // Done in single steps because run() would acknowledge DISCONNECT and let the target go.
    ASSERT_TRUE(bus.select(0x01, TestInitiator::own_id_mask, true));
    initiator.send(P::message_out, {identify_may_disconnect});
    initiator.send(P::command, read10(0, 1));
    // ACK stays up on the message byte. ATN has to be raised before ACK is released: the target
    // decides at the release whether to leave or to go to MESSAGE OUT.
    ASSERT_EQ(initiator.receive(P::message_in, 1, true), Bytes{scsi_message::disconnect});
    bus.set_attention(true);
    bus.release_acknowledge();
    ASSERT_TRUE(bus.connected());
    EXPECT_EQ(bus.phase(), P::message_out);
    initiator.send(P::message_out, {scsi_message::message_reject});
    // The target already holds the CDB, so the rest of the connection needs no input from the
    // initiator.
    Transcript rest = initiator.follow();
    EXPECT_EQ(rest.data_in.size(), 512u);
    EXPECT_EQ(rest.status, Bytes{scsi_status::good});
}

// --- tagged queuing ---

TEST_F(World, ATaggedTargetCompletesTwoCommandsInReverse) {
    // The clock does not move between the two commands, so both are queued before either can
    // reselect. The one sent last, tag 12, must come back first.
    TargetSetup s = setup_at(1);
    s.tagged = true;
    s.tag_order = TagOrder::reversed;
    s.disconnect = DisconnectWhen::after_command;
    ScsiDisk& disk = add(s);
    // Filled one block at a time so that each matches a pattern() of its own first block.
    fill(disk, 0, 1);
    fill(disk, 1, 1);
    initiator.run(1, {identify_may_disconnect, scsi_message::simple_queue_tag, 11}, read10(0, 1));
    initiator.run(1, {identify_may_disconnect, scsi_message::simple_queue_tag, 12}, read10(1, 1));
    Transcript second = reselected_by(1);
    // After IDENTIFY the target names the command it resumes by its queue tag. The initiator can
    // tell two commands on the same LUN apart by this tag alone.
    EXPECT_EQ((Bytes(second.message_in.begin(), second.message_in.begin() + 3)),
              (Bytes{0x80, scsi_message::simple_queue_tag, 12}));
    EXPECT_EQ(second.data_in, pattern(1, 1));
    Transcript first = reselected_by(1);
    EXPECT_EQ((Bytes(first.message_in.begin(), first.message_in.begin() + 3)),
              (Bytes{0x80, scsi_message::simple_queue_tag, 11}));
    EXPECT_EQ(first.data_in, pattern(0, 1));
}

TEST_F(World, PastTheQueueDepthComesQueueFullAndAnUntaggedCommandIsBusy) {
    TargetSetup s = setup_at(1);
    s.tagged = true;
    // Tag 1 fills the queue of one and stays there, as no time passes. A second tagged command is
    // then refused with QUEUE FULL, while an untagged one, which cannot run beside tagged ones,
    // gets BUSY.
    s.queue_depth = 1;
    s.disconnect = DisconnectWhen::after_command;
    add(s);
    initiator.run(1, {identify_may_disconnect, scsi_message::simple_queue_tag, 1}, read10(0, 1));
    Transcript full = initiator.run(1, {identify_may_disconnect, scsi_message::simple_queue_tag, 2}, read10(0, 1));
    EXPECT_EQ(full.status, Bytes{scsi_status::queue_full});
    Transcript untagged = initiator.run(1, {identify_may_disconnect}, read10(0, 1));
    EXPECT_EQ(untagged.status, Bytes{scsi_status::busy});
}

TEST_F(World, AnUntaggedTargetRejectsAQueueTag) {
    add(setup_at(0));
    Transcript t = initiator.run(0, {0x80, scsi_message::simple_queue_tag, 5}, test_unit_ready);
    // One MESSAGE REJECT answers the whole two-byte tag message, and the command then runs to its
    // end untagged.
    EXPECT_EQ(t.message_in, (Bytes{scsi_message::message_reject, scsi_message::command_complete}));
    EXPECT_EQ(t.status, Bytes{scsi_status::good});
}

// --- synchronous negotiation ---

struct SdtrCase {
    const char* name;
    SdtrAnswer answer;
    // The message bytes expected ahead of COMMAND COMPLETE.
    Bytes reply;
    // The offset in force afterwards; 0 means asynchronous.
    uint8_t offset;
};

// World is already a Test, so the parameter comes from WithParamInterface; TestWithParam would
// bring in a second Test base.
class Negotiation : public World, public ::testing::WithParamInterface<SdtrCase> {};

TEST_P(Negotiation, TheReplyAndTheTransferModeFollowTheSetup) {
    TargetSetup s = setup_at(0);
    s.sdtr = GetParam().answer;
    s.sdtr_period = 25;
    s.sdtr_offset = 8;
    ScsiDisk& disk = add(s);
    // IDENTIFY, then an extended message of length 3 with code 1, asking for period 12 and offset
    // 15. Against the target's 25 and 8, agreement takes the slower period, 25, and the smaller
    // offset, 8.
    Transcript t = initiator.run(0, {0x80, 0x01, 0x03, 0x01, 12, 15}, test_unit_ready);
    // Drops the closing COMMAND COMPLETE so that the negotiation reply is left.
    Bytes reply(t.message_in.begin(), t.message_in.end() - 1);
    EXPECT_EQ(reply, GetParam().reply);
    EXPECT_EQ(disk.synchronous_offset(), GetParam().offset);
    // A second connection, to check that the agreed mode outlasts the one that negotiated it.
    // After agreement on offset 8, a setting of 0x00 mismatches and 0x08 fits; for the other two
    // answers it is the other way round.
    ASSERT_TRUE(bus.select(0x01, TestInitiator::own_id_mask, false));
    EXPECT_EQ(bus.transfer_mode_mismatch(0x00), GetParam().offset != 0);
    EXPECT_EQ(bus.transfer_mode_mismatch(0x08), GetParam().offset == 0);
}

// The names become part of the test names, so they must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Answers, Negotiation, ::testing::Values(
    SdtrCase{"AgreeTakesTheLongerPeriodAndTheSmallerOffset", SdtrAnswer::agree, {0x01, 0x03, 0x01, 25, 8}, 8},
    SdtrCase{"AsyncAnswersOffsetZero", SdtrAnswer::async, {0x01, 0x03, 0x01, 12, 0}, 0},
    SdtrCase{"RejectAnswersMessageReject", SdtrAnswer::reject, {scsi_message::message_reject}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(World, TheInitiatorRejectingTheAgreementLeavesTheTargetAsynchronous) {
    TargetSetup s = setup_at(0);
    s.sdtr = SdtrAnswer::agree;
    ScsiDisk& disk = add(s);
    ASSERT_TRUE(bus.select(0x01, TestInitiator::own_id_mask, true));
    initiator.send(P::message_out, {0x80, 0x01, 0x03, 0x01, 25, 8});
    // The reply's last byte is held unacknowledged so that ATN can be raised in time to refuse it.
    // The target has already taken offset 8 by then, so the rejection has to undo it.
    ASSERT_EQ(initiator.receive(P::message_in, 5, true).size(), 5u);
    EXPECT_EQ(disk.synchronous_offset(), 8);
    bus.set_attention(true);
    bus.release_acknowledge();
    initiator.send(P::message_out, {scsi_message::message_reject});
    EXPECT_EQ(disk.synchronous_offset(), 0);
    // The connection is still the first one: after the rejected negotiation the target goes on to
    // ask for the CDB.
    EXPECT_EQ(initiator.follow({}, test_unit_ready).status, Bytes{scsi_status::good});
}

// --- status, sense, unit attention, LUNs ---

TEST_F(World, UnitAttentionAfterAResetEndsTheNextCommandButInquiryAndSenseReportsIt) {
    TargetSetup s = setup_at(0);
    s.unit_attention = true;
    add(s);
    bus.reset();
    // INQUIRY must neither report nor clear the pending condition, which is why it runs before the
    // command that is expected to fail.
    EXPECT_EQ(initiator.run(0, {}, inquiry).status, Bytes{scsi_status::good});
    EXPECT_EQ(initiator.run(0, {}, test_unit_ready).status, Bytes{scsi_status::check_condition});
    // The failed command turned the condition into sense data. Byte 2 holds the sense key and byte
    // 12 the additional sense code.
    Transcript sense = initiator.run(0, {}, request_sense);
    ASSERT_EQ(sense.data_in.size(), 18u);
    EXPECT_EQ(sense.data_in[2], sense_key::unit_attention);
    EXPECT_EQ(sense.data_in[12], sense_code::power_on_or_reset);
    EXPECT_EQ(initiator.run(0, {}, test_unit_ready).status, Bytes{scsi_status::good});

    bus.reset();
    Transcript sense_first = initiator.run(0, {}, request_sense);
    EXPECT_EQ(sense_first.data_in[2], sense_key::unit_attention) << "REQUEST SENSE reports it and clears it";
    EXPECT_EQ(initiator.run(0, {}, test_unit_ready).status, Bytes{scsi_status::good});
}

TEST_F(World, ALunOtherThanZeroIsNoDevice) {
    add(setup_at(0));
    // INQUIRY and REQUEST SENSE are answered with GOOD even for a LUN that does not exist, so the
    // initiator can find out why other commands fail. The 0x7F is qualifier 3 shifted left by
    // five, 0x60, plus device type 0x1F.
    Transcript inq = initiator.run(0, {0x81}, inquiry);
    EXPECT_EQ(inq.status, Bytes{scsi_status::good});
    ASSERT_EQ(inq.data_in.size(), 36u);
    EXPECT_EQ(inq.data_in[0], 0x7F) << "peripheral qualifier 3, no device type";
    Transcript sense = initiator.run(0, {0x81}, request_sense);
    EXPECT_EQ(sense.status, Bytes{scsi_status::good});
    ASSERT_EQ(sense.data_in.size(), 18u);
    EXPECT_EQ(sense.data_in[2], sense_key::illegal_request);
    EXPECT_EQ(sense.data_in[12], sense_code::lun_not_supported);
    EXPECT_EQ(initiator.run(0, {0x81}, read10(0, 1)).status, Bytes{scsi_status::check_condition});
}

TEST_F(World, InquiryTellsTheSetUpNamesAndAbilities) {
    TargetSetup s = setup_at(0);
    s.vendor = "ACME";
    s.product = "TAPE-LIKE DISK";
    s.revision = "2.5";
    s.tagged = true;
    s.sdtr = SdtrAnswer::agree;
    add(s);
    Transcript t = initiator.run(0, {}, inquiry);
    ASSERT_EQ(t.data_in.size(), 36u);
    // The fields are 8, 16 and 4 characters wide, padded with spaces: 28 bytes from offset 8 to
    // the end at 36.
    EXPECT_EQ(std::string(t.data_in.begin() + 8, t.data_in.end()), "ACME    TAPE-LIKE DISK  2.5 ");
    // 0x10 announces synchronous transfer and 0x02 command queuing.
    EXPECT_EQ(t.data_in[7], 0x12);
}

// --- faults ---

TargetSetup with_fault(FaultSetup fault) {
    // The id keeps its default, which is why the fault tests select target 0.
    TargetSetup s;
    s.faults.push_back(fault);
    return s;
}

TEST_F(World, BusyForTheFirstTwoSelectionsThenTheCommandRuns) {
    FaultSetup busy;
    busy.kind = FaultKind::busy;
    // The fault is used up by the selections it strikes, so the third one finds a normal target.
    busy.times = 2;
    add(with_fault(busy));
    EXPECT_EQ(initiator.run(0, {}, test_unit_ready).status, Bytes{scsi_status::busy});
    EXPECT_EQ(initiator.run(0, {}, test_unit_ready).status, Bytes{scsi_status::busy});
    EXPECT_EQ(initiator.run(0, {}, test_unit_ready).status, Bytes{scsi_status::good});
}

TEST_F(World, NoAnswerFromTheThirdSelectionOnce) {
    FaultSetup silent;
    silent.kind = FaultKind::no_answer;
    silent.at_command = 3;
    add(with_fault(silent));
    EXPECT_TRUE(initiator.run(0, {}, test_unit_ready).selected);
    EXPECT_TRUE(initiator.run(0, {}, test_unit_ready).selected);
    // An unanswered selection returns false but stays on the bus, so selecting() is true until
    // end_selection() takes it off. Single steps are used here to see that state; the fourth
    // selection shows the fault struck once.
    EXPECT_FALSE(bus.select(0x01, TestInitiator::own_id_mask, false));
    EXPECT_TRUE(bus.selecting());
    bus.end_selection();
    EXPECT_TRUE(initiator.run(0, {}, test_unit_ready).selected);
}

TEST_F(World, AFaultArmedByTimeWaitsForItsTime) {
    FaultSetup busy;
    busy.kind = FaultKind::busy;
    busy.by_time = true;
    busy.at_time_us = 5000;
    add(with_fault(busy));
    // The limit is inclusive: a command at 4999 passes untouched and leaves the fault armed, and
    // the next one at 5000 meets it.
    bus.set_time(4999);
    EXPECT_EQ(initiator.run(0, {}, test_unit_ready).status, Bytes{scsi_status::good});
    bus.set_time(5000);
    EXPECT_EQ(initiator.run(0, {}, test_unit_ready).status, Bytes{scsi_status::busy});
}

TEST_F(World, ParityErrorRidesOnTheFirstByteOfTheNamedPhase) {
    FaultSetup parity;
    parity.kind = FaultKind::parity;
    parity.phase = P::data_in;
    add(with_fault(parity));
    ASSERT_TRUE(bus.select(0x01, TestInitiator::own_id_mask, false));
    initiator.send(P::command, read10(0, 1));
    ASSERT_EQ(bus.phase(), P::data_in);
    // The error is visible while the byte is still being offered, before any ACK, and goes away
    // once that byte has moved.
    EXPECT_TRUE(bus.parity_error());
    initiator.receive(P::data_in, 1);
    EXPECT_FALSE(bus.parity_error());
    // Asking for 600 is more than is left: receive() stops when the target leaves DATA IN, after
    // 512 - 1 = 511 bytes.
    EXPECT_EQ(initiator.receive(P::data_in, 600).size(), 511u) << "the byte still moved";
}

TEST_F(World, AnUnexpectedDisconnectLeavesTheBusInTheNamedPhase) {
    FaultSetup drop;
    drop.kind = FaultKind::disconnect;
    drop.phase = P::data_in;
    add(with_fault(drop));
    Transcript t = initiator.run(0, {}, read10(0, 2));
    EXPECT_TRUE(t.data_in.empty());
    EXPECT_TRUE(t.status.empty());
    EXPECT_FALSE(bus.connected());
    // The retry also shows that the dropped command left nothing behind that would keep the target
    // busy.
    EXPECT_EQ(initiator.run(0, {}, read10(0, 2)).status, Bytes{scsi_status::good}) << "it struck once";
}

TEST_F(World, ABusResetDrivenByATargetResetsEveryoneAndLeavesUnitAttention) {
    FaultSetup reset;
    reset.kind = FaultKind::bus_reset;
    reset.phase = P::status;
    add(with_fault(reset));
    TargetSetup other = setup_at(3);
    other.disconnect = DisconnectWhen::after_command;
    add(other);
    // Leaves a command disconnected on target 3, so that there is something for the reset to wipe
    // out. The check below confirms it is pending before the fault strikes.
    initiator.run(3, {identify_may_disconnect}, read10(0, 1));
    ASSERT_NE(bus.next_event_time(), ScsiTarget::never);

    Transcript t = initiator.run(0, {}, test_unit_ready);
    // The fault strikes on entering STATUS, so the command ends without a status byte.
    EXPECT_TRUE(t.status.empty());
    EXPECT_FALSE(bus.connected());
    EXPECT_TRUE(bus.take_reset_by_target());
    EXPECT_FALSE(bus.take_reset_by_target()) << "told once";
    EXPECT_EQ(bus.next_event_time(), ScsiTarget::never) << "the disconnected command is gone";
    // Both targets must report the reset, including the one that drove it.
    EXPECT_EQ(initiator.run(3, {}, test_unit_ready).status, Bytes{scsi_status::check_condition});
    EXPECT_EQ(initiator.run(0, {}, test_unit_ready).status, Bytes{scsi_status::check_condition});
}

struct MediumCase {
    const char* name;
    // Used when read_only is false; a read-only disk gets no fault, so its row's kind has no
    // effect.
    FaultKind kind;
    bool read_only;
    Bytes cdb;
    uint8_t key, code;
};

class MediumFault : public World, public ::testing::WithParamInterface<MediumCase> {};

TEST_P(MediumFault, EndsInCheckConditionWithItsSense) {
    const MediumCase& c = GetParam();
    TargetSetup s;
    s.read_only = c.read_only;
    // A read-only disk has to refuse the write by itself, so no fault is added for it.
    if (!c.read_only) {
        FaultSetup f;
        f.kind = c.kind;
        // The range includes both ends, and the cases overlap it by a single block: reading 12 to
        // 15 touches its last block, writing 8 to 10 its first.
        f.first_lba = 10;
        f.last_lba = 12;
        s.faults.push_back(f);
    }
    ScsiDisk& disk = add(s);
    // Four blocks of 0xEE are on offer in every case, enough for the longest command, so data that
    // did get through would be recognisable.
    Transcript t = initiator.run(0, {}, c.cdb, Bytes(4 * 512, 0xEE));
    EXPECT_TRUE(t.data_in.empty());
    EXPECT_EQ(t.status, Bytes{scsi_status::check_condition});
    Transcript sense = initiator.run(0, {}, request_sense);
    ASSERT_EQ(sense.data_in.size(), 18u);
    EXPECT_EQ(sense.data_in[2], c.key);
    EXPECT_EQ(sense.data_in[12], c.code);
    // Block 12 is where both one-block writes were aimed. Starting from 0xFF shows that the zeros
    // really came from the storage, which is read directly and so does not meet the fault.
    Bytes block(512, 0xFF);
    disk.storage().read_block(12, block.data());
    EXPECT_EQ(block, Bytes(512, 0)) << "nothing written";
}

INSTANTIATE_TEST_SUITE_P(Kinds, MediumFault, ::testing::Values(
    MediumCase{"ReadTouchingTheRange", FaultKind::medium_error, false, read10(12, 4), sense_key::medium_error, sense_code::read_error},
    MediumCase{"WriteTouchingTheRange", FaultKind::medium_error, false, write10(8, 3), sense_key::medium_error, sense_code::write_error},
    MediumCase{"WriteProtected", FaultKind::write_protect, false, write10(12, 1), sense_key::data_protect, sense_code::write_protected},
    MediumCase{"ReadOnlyDisk", FaultKind::write_protect, true, write10(12, 1), sense_key::data_protect, sense_code::write_protected}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(World, AReadBesideTheBadBlocksSucceeds) {
    FaultSetup f;
    f.kind = FaultKind::medium_error;
    f.first_lba = 10;
    f.last_lba = 12;
    add(with_fault(f));
    // Blocks 13 and 14 start right after the bad range, and blocks 0 to 9 end right before it.
    EXPECT_EQ(initiator.run(0, {}, read10(13, 2)).status, Bytes{scsi_status::good});
    EXPECT_EQ(initiator.run(0, {}, read10(0, 10)).status, Bytes{scsi_status::good});
}

// --- snapshots ---

TEST_F(World, TheStateCopiedBackGoesOnFromThere) {
    TargetSetup s = setup_at(0);
    s.disconnect = DisconnectWhen::after_command;
    ScsiDisk& disk = add(s);
    fill(disk, 0, 1);
    initiator.run(0, {identify_may_disconnect}, read10(0, 1));
    // The disk holds the command and the bus holds the connection and its time, so the two states
    // are saved and restored as a pair.
    ScsiDisk::State saved = disk.state();
    ScsiBus::State bus_saved = bus.state();
    // Finishing the command first makes sure the restore has something to bring back.
    EXPECT_EQ(reselected_by(0).data_in, pattern(0, 1));
    disk.restore(saved);
    bus.restore(bus_saved);
    EXPECT_EQ(reselected_by(0).data_in, pattern(0, 1));

    // Halfway into the data phase, back to the reselection on the bus.
    disk.restore(saved);
    bus.restore(bus_saved);
    bus.advance_to(bus.next_event_time());
    ASSERT_TRUE(bus.reselecting());
    // A new pair of snapshots, taken while the reselection is on the bus and not yet answered.
    bus_saved = bus.state();
    saved = disk.state();
    ASSERT_TRUE(bus.answer_reselection());
    initiator.receive(P::message_in, 1);
    // Stops after 100 of 512 bytes. The restore must rewind the disk's position too, so that the
    // last check gets the block from its first byte.
    initiator.receive(P::data_in, 100);
    disk.restore(saved);
    bus.restore(bus_saved);
    EXPECT_TRUE(bus.reselecting());
    EXPECT_EQ(bus.control_lines(), scsi_line::sel | scsi_line::io);
    ASSERT_TRUE(bus.answer_reselection());
    EXPECT_EQ(initiator.follow().data_in, pattern(0, 1));
}

} // namespace
} // namespace zintu::sim
