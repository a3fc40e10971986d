// The target's side of error recovery, driven through the bus byte by byte: the
// messages an initiator sends when something went wrong (for untagged and tagged
// targets), the order of tagged commands, when a MESSAGE REJECT comes, parity the
// target sees on the initiator's bytes, and medium errors.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sim/scsi/scsi_disk.h"
#include "sim/scsi/scsi_target.h"
#include "sim/scsi_initiator.h"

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

// Plays the initiator against a simulated disk on a bus and checks the phases, messages, data,
// status and sense that come back. The fixture's bus, disk and initiator are shared by its
// helpers: add attaches a disk, issue leaves a READ outstanding, reselect and reselection_tag
// bring it back, and the initiator's follow takes the command to its end. Where a message must
// answer a particular byte, the test holds that byte's acknowledge, raises ATN and only then
// releases it. Faults are put in the TargetSetup before add is called.
constexpr uint8_t identify_may_disconnect = 0xC0;
constexpr uint8_t initiator_detected_error = 0x05, message_parity_error = 0x09, abort_tag = 0x0D,
                  clear_queue = 0x0E;
constexpr uint8_t aborted_command = 0x0B;



class Recovery : public ::testing::Test {
protected:
    // Blocks 0 to 7 each get the pattern of their own number, so data read back tells which block
    // it came from; later blocks are not filled here. Assigning disk destroys the one before it,
    // so a test that calls this again must detach the old target first, and references returned
    // earlier end with it.
    ScsiDisk& add(TargetSetup setup, uint64_t blocks = 64) {
        setup.checks_transfer_mode = true;
        disk = std::make_unique<ScsiDisk>(std::make_unique<MemoryDisk>(blocks), setup);
        bus.attach(setup.id, *disk);
        disk->reset();
        for (uint32_t b = 0; b < 8; ++b) disk->storage().write_block(b, pattern(b, 1).data());
        return *disk;
    }
    static TargetSetup disconnecting(bool tagged) {
        TargetSetup s;
        s.disconnect = DisconnectWhen::after_command;
        s.tagged = tagged;
        return s;
    }
    // A negative tag stands for an untagged command and gives IDENTIFY alone. Tag 2 gives three
    // bytes: 0xC0, the queue message, 2.
    Bytes messages_for(int tag, uint8_t queue_message = scsi_message::simple_queue_tag) const {
        if (tag < 0) return {identify_may_disconnect};
        return {identify_may_disconnect, queue_message, uint8_t(tag)};
    }
    // A READ of one block that disconnects after its command.
    void issue(int tag, uint32_t lba, uint8_t queue_message = scsi_message::simple_queue_tag) {
        Transcript t = initiator.run(0, messages_for(tag, queue_message), read10(lba, 1));
        // A free bus with no status byte is how a disconnected command looks; a refused one would
        // have brought a status. The fatal assertions need a void function and leave only this
        // helper, not the test that called it.
        ASSERT_TRUE(t.bus_free);
        ASSERT_TRUE(t.status.empty()) << "disconnected, not refused";
    }
    // Needs an outstanding command, since the time of the next event is otherwise
    // ScsiTarget::never. Answering leaves the target connected with its messages still to be read.
    void reselect() {
        bus.advance_to(bus.next_event_time());
        ASSERT_TRUE(bus.reselecting());
        ASSERT_TRUE(bus.answer_reselection());
    }
    // The reselection's messages: IDENTIFY, and the tag of a tagged command.
    int reselection_tag() {
        // The first byte is IDENTIFY. If the target then leaves MESSAGE IN, the command was
        // untagged and the result is -1; otherwise two more bytes follow, so 0x80, 0x20, 1 gives
        // tag 1.
        Bytes in = initiator.receive(P::message_in, 1);
        if (bus.phase() != P::message_in) return -1;
        in = initiator.receive(P::message_in, 2);
        return in.size() == 2 ? in[1] : -1;
    }
    Bytes sense() {
        Transcript t = initiator.run(0, {}, request_sense);
        // Callers index into the result, so a reply of the wrong length becomes 18 bytes of 0xFF:
        // the indexes stay in range and the comparisons with real sense values fail.
        return t.data_in.size() == 18 ? t.data_in : Bytes(18, 0xFF);
    }

    ScsiBus bus;
    std::unique_ptr<ScsiDisk> disk;
    TestInitiator initiator{bus};
};

// --- the recovery messages, untagged and tagged ---

enum class AtnAt { after_data, on_command_complete };

// One row is one message sent at one moment, with everything the target does up to the free bus
// and how the following command fares.
struct RecoveryCase {
    const char* name;
    uint8_t message;
    bool tagged;
    AtnAt at;
    Bytes then_message_in;  // what the target sends after the initiator's message
    size_t then_data;       // DATA IN bytes after it
    Bytes then_status;
    bool other_command_left;  // the tagged target's second command still reselects
    uint8_t sense_key_after, sense_code_after;  // of the next command (0: it runs GOOD)
};

class RecoveryMessage : public Recovery, public ::testing::WithParamInterface<RecoveryCase> {};

TEST_P(RecoveryMessage, TheTargetActsOnIt) {
    const RecoveryCase& c = GetParam();
    add(disconnecting(c.tagged));
    issue(c.tagged ? 1 : -1, 0);
    // The second command has tag 2 and block 1. It stays disconnected while tag 1 is being served,
    // which shows whether the message clears one command or the whole queue.
    if (c.tagged) issue(2, 1);
    reselect();
    ASSERT_EQ(reselection_tag(), c.tagged ? 1 : -1);
    if (c.at == AtnAt::after_data) {
        // The true keeps the acknowledge of the last byte held, so that ATN can still be raised on
        // that byte.
        ASSERT_EQ(initiator.receive(P::data_in, 512, true), pattern(0, 1));
    } else {
        ASSERT_EQ(initiator.receive(P::data_in, 512).size(), 512u);
        ASSERT_EQ(initiator.receive(P::status, 1), Bytes{scsi_status::good});
        ASSERT_EQ(initiator.receive(P::message_in, 1, true), Bytes{scsi_message::command_complete});
    }
    // ATN has to be up before the acknowledge is released: the target looks for it as the byte
    // ends, and after COMMAND COMPLETE it would otherwise be free to leave the bus.
    bus.set_attention(true);
    bus.release_acknowledge();
    ASSERT_TRUE(bus.connected());
    ASSERT_EQ(bus.phase(), P::message_out);
    initiator.send(P::message_out, {c.message});
    Transcript rest = initiator.follow();
    EXPECT_EQ(rest.message_in, c.then_message_in);
    EXPECT_EQ(rest.data_in.size(), c.then_data);
    // All 512 bytes were already received once, so a second full block equal to the first shows
    // that the transfer started over from the beginning of the block.
    if (c.then_data == 512) { EXPECT_EQ(rest.data_in, pattern(0, 1)) << "again from the saved pointer"; }
    EXPECT_EQ(rest.status, c.then_status);
    EXPECT_TRUE(rest.bus_free);
    // A pending event can only belong to the second command, as the first has ended by now. When
    // it is still there, the checks of the next command are left out.
    EXPECT_EQ(bus.next_event_time() != ScsiTarget::never, c.other_command_left);
    if (c.other_command_left) return;
    if (c.sense_key_after == 0) {
        EXPECT_EQ(initiator.run(0, {}, test_unit_ready).status, Bytes{scsi_status::good});
        return;
    }
    // REQUEST SENSE has to follow the CHECK CONDITION directly, because it reports on the command
    // before it.
    EXPECT_EQ(initiator.run(0, {}, test_unit_ready).status, Bytes{scsi_status::check_condition});
    Bytes s = sense();
    EXPECT_EQ(s[2], c.sense_key_after);
    EXPECT_EQ(s[12], c.sense_code_after);
}

constexpr uint8_t restore = scsi_message::restore_pointers, complete = scsi_message::command_complete,
                  reject = scsi_message::message_reject;
const Bytes good = {scsi_status::good}, check = {scsi_status::check_condition};

// For ABORT TAG on the tagged target, tag 1 disappears without status or message and tag 2 still
// reselects; ABORT in the same place clears both, so nothing is pending. MESSAGE PARITY ERROR
// expects no status, since GOOD was already received before the message and only COMMAND COMPLETE
// is repeated. A rejected message leaves the command alone: MESSAGE REJECT, then GOOD and COMMAND
// COMPLETE.
INSTANTIATE_TEST_SUITE_P(Messages, RecoveryMessage, ::testing::Values(
    RecoveryCase{"InitiatorDetectedErrorInDataRetriesFromTheSavedPointer", initiator_detected_error, false,
                 AtnAt::after_data, {restore, complete}, 512, good, false, 0, 0},
    RecoveryCase{"InitiatorDetectedErrorInDataRetriesTagged", initiator_detected_error, true,
                 AtnAt::after_data, {restore, complete}, 512, good, true, 0, 0},
    RecoveryCase{"InitiatorDetectedErrorOnTheLastMessageEndsAborted", initiator_detected_error, false,
                 AtnAt::on_command_complete, {complete}, 0, check, false, 0, 0},
    RecoveryCase{"MessageParityErrorGetsCommandCompleteAgain", message_parity_error, false,
                 AtnAt::on_command_complete, {complete}, 0, {}, false, 0, 0},
    RecoveryCase{"MessageParityErrorGetsCommandCompleteAgainTagged", message_parity_error, true,
                 AtnAt::on_command_complete, {complete}, 0, {}, true, 0, 0},
    RecoveryCase{"AbortClearsTheCommand", scsi_message::abort, false, AtnAt::after_data, {}, 0, {}, false, 0, 0},
    RecoveryCase{"AbortClearsEveryCommandOfTheInitiator", scsi_message::abort, true, AtnAt::after_data, {}, 0, {},
                 false, 0, 0},
    RecoveryCase{"AbortTagOnAnUntaggedTargetIsRejected", abort_tag, false, AtnAt::after_data, {reject, complete}, 0,
                 good, false, 0, 0},
    RecoveryCase{"AbortTagClearsTheOneTag", abort_tag, true, AtnAt::after_data, {}, 0, {}, true, 0, 0},
    RecoveryCase{"ClearQueueOnAnUntaggedTargetIsRejected", clear_queue, false, AtnAt::after_data,
                 {reject, complete}, 0, good, false, 0, 0},
    RecoveryCase{"ClearQueueClearsEveryCommand", clear_queue, true, AtnAt::after_data, {}, 0, {}, false, 0, 0},
    RecoveryCase{"BusDeviceResetLeavesUnitAttention", scsi_message::bus_device_reset, false, AtnAt::after_data, {},
                 0, {}, false, sense_key::unit_attention, sense_code::power_on_or_reset},
    RecoveryCase{"BusDeviceResetLeavesUnitAttentionTagged", scsi_message::bus_device_reset, true,
                 AtnAt::after_data, {}, 0, {}, false, sense_key::unit_attention, sense_code::power_on_or_reset}),
    [](const auto& info) { return std::string(info.param.name); });

// TEST UNIT READY has no data phase, so there is no transfer to repeat. GOOD is received with its
// acknowledge held, the message goes out, and the target then sends a second status, CHECK
// CONDITION, in its place.
TEST_F(Recovery, InitiatorDetectedErrorWithNothingToRetryEndsInAbortedCommand) {
    add(TargetSetup{});
    ASSERT_TRUE(bus.select(0x01, TestInitiator::own_id_mask, true));
    initiator.send(P::message_out, {0x80});
    initiator.send(P::command, test_unit_ready);
    ASSERT_EQ(initiator.receive(P::status, 1, true), Bytes{scsi_status::good});
    bus.set_attention(true);
    bus.release_acknowledge();
    initiator.send(P::message_out, {initiator_detected_error});
    Transcript rest = initiator.follow();
    EXPECT_EQ(rest.status, check);
    EXPECT_EQ(rest.message_in, Bytes{complete});
    Bytes s = sense();
    EXPECT_EQ(s[2], aborted_command);
    EXPECT_EQ(s[12], 0x48);
}

TEST_F(Recovery, BusDeviceResetEndsTheSynchronousAgreement) {
    TargetSetup s;
    s.sdtr = SdtrAnswer::agree;
    ScsiDisk& d = add(s);
    initiator.run(0, {0x80, 0x01, 0x03, 0x01, 25, 8}, test_unit_ready);
    // Asserting the offset of 8 first shows that an agreement existed, so the 0 at the end is the
    // work of the reset message.
    ASSERT_EQ(d.synchronous_offset(), 8);
    Transcript t = initiator.run(0, {scsi_message::bus_device_reset}, {});
    EXPECT_TRUE(t.bus_free);
    EXPECT_EQ(t.phases, std::vector<P>{P::message_out});
    EXPECT_EQ(d.synchronous_offset(), 0);
}

// --- MESSAGE REJECT comes before the next message byte is asked for ---

TEST_F(Recovery, AnUnknownMessageIsRejectedBeforeTheNextMessageByte) {
    add(TargetSetup{});
    ASSERT_TRUE(bus.select(0x01, TestInitiator::own_id_mask, true));
    // send returns how many bytes the target took. Of the three offered it takes IDENTIFY and the
    // unknown 0x35, then changes to MESSAGE IN, so the count is 2 and the last byte is sent
    // separately after the reject.
    EXPECT_EQ(initiator.send(P::message_out, {0x80, 0x35, scsi_message::no_operation}), 2u)
        << "the third byte is not asked for before the reject";
    EXPECT_EQ(bus.phase(), P::message_in);
    EXPECT_EQ(initiator.receive(P::message_in, 1), Bytes{reject});
    ASSERT_EQ(bus.phase(), P::message_out) << "ATN still held: back for the rest";
    EXPECT_EQ(initiator.send(P::message_out, {scsi_message::no_operation}), 1u);
    Transcript rest = initiator.follow({}, test_unit_ready);
    EXPECT_EQ(rest.status, good);
    EXPECT_EQ(rest.message_in, Bytes{complete});
}

// --- tag order ---

struct TagOrderCase {
    const char* name;
    TagOrder order;
    std::vector<int> reselections;  // the tags in the order they come back
};

class TagOrdering : public Recovery, public ::testing::WithParamInterface<TagOrderCase> {};

// SIMPLE 1, SIMPLE 2, ORDERED 3, SIMPLE 4, HEAD OF QUEUE 5.
TEST_P(TagOrdering, OrderedWaitsForTheOlderAndHeadOfQueueGoesFirst) {
    // A depth of 8 leaves room for all five commands, so none is refused for a full queue.
    TargetSetup s = disconnecting(true);
    s.queue_depth = 8;
    s.tag_order = GetParam().order;
    add(s);
    // Each command reads the block with the number of its tag, so the data checked in the loop
    // also proves that the tag and the transfer belong together.
    issue(1, 1);
    issue(2, 2);
    issue(3, 3, scsi_message::ordered_queue_tag);
    issue(4, 4);
    issue(5, 5, scsi_message::head_of_queue_tag);
    std::vector<int> order;
    // Stops early when nothing is pending, so a lost command shows as a short list in the final
    // comparison and not as a failed reselection.
    for (int k = 0; k < 5 && bus.next_event_time() != ScsiTarget::never; ++k) {
        reselect();
        int tag = reselection_tag();
        order.push_back(tag);
        Transcript rest = initiator.follow();
        EXPECT_EQ(rest.data_in, pattern(uint32_t(tag), 1)) << "tag " << tag;
        EXPECT_EQ(rest.status, good);
    }
    EXPECT_EQ(order, GetParam().reselections);
}

// Tag 5 is HEAD OF QUEUE and comes first in both rows. ORDERED 3 waits for 1 and 2, and 4 waits
// for 3, so reversing can only swap 1 and 2: {5, 2, 1, 3, 4}.
INSTANTIATE_TEST_SUITE_P(Orders, TagOrdering, ::testing::Values(
    TagOrderCase{"InOrder", TagOrder::in_order, {5, 1, 2, 3, 4}},
    TagOrderCase{"Reversed", TagOrder::reversed, {5, 2, 1, 3, 4}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Recovery, ATagAlreadyOutstandingIsAnOverlappedCommandAndClearsTheQueue) {
    add(disconnecting(true));
    issue(7, 0);
    issue(8, 1);
    // Tag 7 is still disconnected when it is used again. The new command ends at once with CHECK
    // CONDITION, and both the old 7 and the unrelated 8 are dropped.
    Transcript again = initiator.run(0, messages_for(7), read10(2, 1));
    EXPECT_EQ(again.status, check);
    EXPECT_EQ(bus.next_event_time(), ScsiTarget::never) << "the queue is cleared";
    Bytes s = sense();
    EXPECT_EQ(s[2], aborted_command);
    EXPECT_EQ(s[12], 0x4E);
}

// --- the initiator that selected is the one reselected ---

TEST_F(Recovery, TheReselectionCarriesTheIdOfTheInitiatorThatSelected) {
    for (uint8_t initiator_bit : {uint8_t(0x80), uint8_t(0x40), uint8_t(0x01)}) {
        TargetSetup s = disconnecting(false);
        s.id = 3;
        add(s);
        ASSERT_TRUE(bus.select(0x08, initiator_bit, true));
        initiator.send(P::message_out, {identify_may_disconnect});
        initiator.send(P::command, read10(0, 1));
        initiator.receive(P::message_in, 1);
        ASSERT_FALSE(bus.connected());
        bus.advance_to(bus.next_event_time());
        ASSERT_TRUE(bus.reselecting());
        // The IDs are bits on the data bus: target 3 is 0x08, so with initiator bit 0x80 the
        // reselection shows 0x88.
        EXPECT_EQ(bus.reselection_ids(), uint8_t(0x08 | initiator_bit));
        bus.answer_reselection();
        initiator.follow();
        // The next round's add destroys this disk, so it has to leave the bus first.
        bus.detach(3);
    }
}

// --- parity on the initiator's bytes, seen by the target ---

FaultSetup parity_in(P phase) {
    FaultSetup f;
    f.kind = FaultKind::parity;
    f.phase = phase;
    return f;
}

TEST_F(Recovery, ParityOnACommandByteEndsInScsiParityError) {
    TargetSetup s;
    s.faults.push_back(parity_in(P::command));
    add(s);
    Transcript t = initiator.run(0, {}, read10(0, 1));
    // The damaged command is not carried out: no data comes, only the status.
    EXPECT_TRUE(t.data_in.empty());
    EXPECT_EQ(t.status, check);
    EXPECT_FALSE(bus.parity_error()) << "the initiator sees nothing on its own bytes";
    Bytes sn = sense();
    EXPECT_EQ(sn[2], aborted_command);
    EXPECT_EQ(sn[12], 0x47);
}

TEST_F(Recovery, ParityOnDataOutEndsInScsiParityErrorAndWritesNothingBad) {
    TargetSetup s;
    s.faults.push_back(parity_in(P::data_out));
    ScsiDisk& d = add(s);
    // The data sent is 0xEE throughout, unlike the pattern already in block 0, so any of it
    // reaching the storage would show in the comparison below.
    Transcript t = initiator.run(0, {}, write10(0, 1), Bytes(512, 0xEE));
    EXPECT_EQ(t.status, check);
    Bytes block(512);
    d.storage().read_block(0, block.data());
    EXPECT_EQ(block, pattern(0, 1));
}

TEST_F(Recovery, ParityOnAMessageOutByteAsksForTheWholeMessageAgain) {
    TargetSetup s;
    s.faults.push_back(parity_in(P::message_out));
    s.sdtr = SdtrAnswer::agree;
    add(s);
    ASSERT_TRUE(bus.select(0x01, TestInitiator::own_id_mask, true));
    const Bytes sdtr = {0x01, 0x03, 0x01, 25, 8};
    Bytes first = {0x80};
    first.insert(first.end(), sdtr.begin(), sdtr.end());
    // The target takes every byte, the damaged one included, and shows its complaint only
    // afterwards by staying in MESSAGE OUT.
    EXPECT_EQ(initiator.send(P::message_out, first), first.size());
    ASSERT_EQ(bus.phase(), P::message_out) << "REQ again in MESSAGE OUT: the messages once more";
    bus.set_attention(true);
    EXPECT_EQ(initiator.send(P::message_out, first), first.size());
    Transcript rest = initiator.follow({}, test_unit_ready);
    // The SDTR was sent twice but is answered once, so the first copy was not acted on.
    EXPECT_EQ(rest.message_in, (Bytes{0x01, 0x03, 0x01, 25, 8, complete}));
    EXPECT_EQ(rest.status, good);
}

TEST_F(Recovery, EvenParityFromTheInitiatorIsSeenOnEveryByte) {
    add(TargetSetup{});
    bus.set_initiator_parity_bad(true);
    Transcript t = initiator.run(0, {}, test_unit_ready);
    EXPECT_EQ(t.status, check);
    // Has to be switched off before the sense is fetched, or the bytes of REQUEST SENSE would
    // carry bad parity as well.
    bus.set_initiator_parity_bad(false);
    Bytes sn = sense();
    EXPECT_EQ(sn[2], aborted_command);
    EXPECT_EQ(sn[12], 0x47);
}

// --- what a bus file adds to a target ---

TEST_F(Recovery, ParityStrikesTheChosenByteOfThePhase) {
    TargetSetup s;
    FaultSetup f = parity_in(P::data_in);
    // The byte is counted from 1: 3 makes the flag true in the round with k = 2.
    f.byte = 3;
    s.faults.push_back(f);
    add(s);
    ASSERT_TRUE(bus.select(0x01, TestInitiator::own_id_mask, false));
    initiator.send(P::command, read10(0, 1));
    std::vector<bool> bad;
    for (int k = 0; k < 5; ++k) {
        // The flag belongs to the byte now on the bus, so it is read before receive takes that
        // byte.
        bad.push_back(bus.parity_error());
        initiator.receive(P::data_in, 1);
    }
    EXPECT_EQ(bad, (std::vector<bool>{false, false, true, false, false}));
}

TEST_F(Recovery, NotReadyForItsCommandsThenReady) {
    TargetSetup s;
    FaultSetup f;
    f.kind = FaultKind::not_ready;
    // Two commands fail and the third runs. The INQUIRY before them and the REQUEST SENSE after
    // each do not use up the count.
    f.times = 2;
    s.faults.push_back(f);
    add(s);
    EXPECT_EQ(initiator.run(0, {}, {0x12, 0, 0, 0, 36, 0}).status, good) << "INQUIRY is answered";
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(initiator.run(0, {}, test_unit_ready).status, check) << k;
        Bytes sn = sense();
        EXPECT_EQ((Bytes{sn[2], sn[12], sn[13]}), (Bytes{0x02, 0x04, 0x01})) << "becoming ready";
    }
    EXPECT_EQ(initiator.run(0, {}, test_unit_ready).status, good);
}

TEST_F(Recovery, ATargetThatRejectsIdentifyNeverDisconnects) {
    TargetSetup s = disconnecting(false);
    s.reject_identify = true;
    add(s);
    // IDENTIFY 0xC0 allows disconnection and the setup asks for it after the command, yet with
    // IDENTIFY rejected the data, status and COMMAND COMPLETE all arrive in this one connection.
    Transcript t = initiator.run(0, {identify_may_disconnect}, read10(0, 1));
    EXPECT_EQ(t.message_in, (Bytes{reject, complete}));
    EXPECT_EQ(t.data_in, pattern(0, 1));
    EXPECT_EQ(t.status, good);
}

// --- a target that negotiates itself ---

struct OwnSdtrCase {
    const char* name;
    Bytes answer;           // what the initiator sends, ATN raised on the SDTR's last byte; empty: no ATN
    uint8_t offset, period;  // the agreement after it
};

class OwnSdtr : public Recovery, public ::testing::WithParamInterface<OwnSdtrCase> {};

TEST_P(OwnSdtr, TheInitiatorsAnswerSetsTheAgreement) {
    TargetSetup s;
    s.start_sdtr = true;
    ScsiDisk& d = add(s);
    ASSERT_TRUE(bus.select(0x01, TestInitiator::own_id_mask, true));
    ASSERT_EQ(initiator.send(P::message_out, {0x80}), 1u);
    const Bytes& answer = GetParam().answer;
    // The target's own proposal is period 25 and offset 8. With an answer to give, the last byte's
    // acknowledge stays held so that ATN goes up on it; with none, the byte is simply finished.
    EXPECT_EQ(initiator.receive(P::message_in, 5, !answer.empty()), (Bytes{0x01, 3, 0x01, 25, 8}));
    if (!answer.empty()) {
        bus.set_attention(true);
        bus.release_acknowledge();
    }
    Transcript rest = initiator.follow(answer, test_unit_ready);
    EXPECT_EQ(rest.status, good);
    EXPECT_EQ(rest.message_in, Bytes{complete}) << "an answer gets no answer";
    EXPECT_EQ(d.synchronous_offset(), GetParam().offset);
    EXPECT_EQ(d.state().sync_period, GetParam().period);
    // The second command brings no new SDTR, whichever way the first proposal ended.
    Transcript again = initiator.run(0, {0x80}, test_unit_ready);
    EXPECT_EQ(again.message_in, Bytes{complete}) << "once, until a reset";
}

// The agreement takes the longer period and the smaller offset. An answer of 50 and 4 is kept as
// it is, while 12 and 15 is held to the target's own 25 and 8. Offset 0 means asynchronous and
// still records the period 25; a reject or no answer leaves both at 0.
INSTANTIATE_TEST_SUITE_P(Answers, OwnSdtr, ::testing::Values(
    OwnSdtrCase{"Slower", {0x01, 3, 0x01, 50, 4}, 4, 50},
    OwnSdtrCase{"Faster", {0x01, 3, 0x01, 12, 15}, 8, 25},
    OwnSdtrCase{"Asynchronous", {0x01, 3, 0x01, 25, 0}, 0, 25},
    OwnSdtrCase{"Rejected", {reject}, 0, 0},
    OwnSdtrCase{"Unanswered", {}, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Recovery, AnInitiatorsSdtrBeforeTheTargetsOwnIsAnsweredOnce) {
    TargetSetup s;
    s.start_sdtr = true;
    s.sdtr = SdtrAnswer::agree;
    ScsiDisk& d = add(s);
    Transcript t = initiator.run(0, {0x80, 0x01, 0x03, 0x01, 50, 4}, test_unit_ready);
    // The initiator's proposal takes the place of the target's own: one SDTR comes back, with the
    // initiator's values 50 and 4, and no second one with 25 and 8.
    EXPECT_EQ(t.message_in, (Bytes{0x01, 3, 0x01, 50, 4, complete}));
    EXPECT_EQ(d.synchronous_offset(), 4);
}

// --- a bad reselection, for a script's handling of it ---

struct BadReselectionCase {
    const char* name;
    FaultKind kind;
    bool tagged;
    Bytes message_in;  // of the reselection, COMMAND COMPLETE at the end
};

class BadReselection : public Recovery, public ::testing::WithParamInterface<BadReselectionCase> {};

TEST_P(BadReselection, SpoilsTheMessagesAndGoesOnWithTheCommand) {
    TargetSetup s = disconnecting(GetParam().tagged);
    FaultSetup f;
    f.kind = GetParam().kind;
    s.faults.push_back(f);
    add(s);
    issue(GetParam().tagged ? 5 : -1, 2);
    reselect();
    // The reselection's messages are not read separately here, so follow collects them together
    // with the final COMMAND COMPLETE.
    Transcript t = initiator.follow();
    EXPECT_EQ(t.message_in, GetParam().message_in);
    EXPECT_EQ(t.data_in, pattern(2, 1));
    EXPECT_EQ(t.status, good);
    issue(GetParam().tagged ? 6 : -1, 3);
    reselect();
    // 0xC0 & 0x80 is 0x80: the target's IDENTIFY comes without the bit that allows disconnection.
    Bytes right = {identify_may_disconnect & 0x80};
    if (GetParam().tagged) right = {0x80, scsi_message::simple_queue_tag, 6};
    right.push_back(complete);
    EXPECT_EQ(initiator.follow().message_in, right) << "times = 1: the next one is right";
}

// The command is issued with tag 5, so a wrong tag shows as 0 in its place. On an untagged command
// the same fault adds a queue message and tag that should not be there. A wrong LUN turns IDENTIFY
// 0x80 into 0x81, and without IDENTIFY the tag is left out too.
INSTANTIATE_TEST_SUITE_P(Faults, BadReselection, ::testing::Values(
    BadReselectionCase{"NoIdentify", FaultKind::reselect_no_identify, false, {complete}},
    BadReselectionCase{"NoIdentifyTagged", FaultKind::reselect_no_identify, true, {complete}},
    BadReselectionCase{"WrongLun", FaultKind::reselect_wrong_lun, false, {0x81, complete}},
    BadReselectionCase{"WrongLunTagged", FaultKind::reselect_wrong_lun, true, {0x81, 0x20, 5, complete}},
    BadReselectionCase{"WrongTag", FaultKind::reselect_wrong_tag, true, {0x80, 0x20, 0, complete}},
    BadReselectionCase{"TagOnAnUntaggedCommand", FaultKind::reselect_wrong_tag, false, {0x80, 0x20, 0, complete}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- medium errors ---

TEST_F(Recovery, AReadMovesTheGoodBlocksBeforeTheBadOneAndNamesIt) {
    TargetSetup s;
    FaultSetup f;
    f.kind = FaultKind::medium_error;
    f.first_lba = 3;
    f.last_lba = 4;
    s.faults.push_back(f);
    add(s);
    // Asks for blocks 1 to 4 with 3 and 4 bad, so two blocks, 1024 bytes, arrive before the CHECK
    // CONDITION.
    Transcript t = initiator.run(0, {}, read10(1, 4));
    Bytes good_blocks = pattern(1, 1);
    Bytes second = pattern(2, 1);
    good_blocks.insert(good_blocks.end(), second.begin(), second.end());
    EXPECT_EQ(t.data_in, good_blocks);
    EXPECT_EQ(t.status, check);
    Bytes sn = sense();
    EXPECT_EQ(sn[0], 0xF0) << "VALID";
    EXPECT_EQ(sn[2], sense_key::medium_error);
    // Bytes 3 to 6 hold the block number, high byte first, and name the first bad block, 3, not
    // the start of the transfer. They count only because the top bit of byte 0 is set.
    EXPECT_EQ((Bytes(sn.begin() + 3, sn.begin() + 7)), (Bytes{0, 0, 0, 3}));
    EXPECT_EQ(sn[12], sense_code::read_error);
}

TEST_F(Recovery, AWriteWritesTheGoodBlocksBeforeTheBadOneAndReportsAWriteError) {
    TargetSetup s;
    FaultSetup f;
    f.kind = FaultKind::medium_error;
    f.first_lba = 5;
    f.last_lba = 9;
    s.faults.push_back(f);
    ScsiDisk& d = add(s);
    // Covers blocks 3 to 6 with 5 to 9 bad. Blocks 4 and 5 are read back because they lie on
    // either side of the edge: the last one written and the first one left alone.
    Transcript t = initiator.run(0, {}, write10(3, 4), Bytes(4 * 512, 0xEE));
    EXPECT_EQ(t.status, check);
    Bytes block(512);
    d.storage().read_block(4, block.data());
    EXPECT_EQ(block, Bytes(512, 0xEE));
    d.storage().read_block(5, block.data());
    EXPECT_EQ(block, pattern(5, 1)) << "the bad block is not written";
    Bytes sn = sense();
    EXPECT_EQ(sn[0], 0xF0);
    EXPECT_EQ(sn[2], sense_key::medium_error);
    EXPECT_EQ(sn[6], 5);
    EXPECT_EQ(sn[12], sense_code::write_error);
}

TEST_F(Recovery, AWriteProtectFaultShowsInModeSense) {
    TargetSetup s;
    FaultSetup f;
    f.kind = FaultKind::write_protect;
    s.faults.push_back(f);
    add(s);
    Transcript t = initiator.run(0, {}, {0x1A, 0, 0, 0, 12, 0});
    // The mode parameter header is four bytes long, and the write-protect bit is the top bit of
    // its third byte.
    ASSERT_GE(t.data_in.size(), 4u);
    EXPECT_EQ(t.data_in[2] & 0x80, 0x80);
}

} // namespace
} // namespace zintu::sim
