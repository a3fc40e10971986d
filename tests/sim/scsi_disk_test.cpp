// The simulated disk driven through the bus as the script engine drives it.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "sim/scsi/scsi_disk.h"
#include "sim/scsi_initiator.h"
#include "support/temp_folder.h"

namespace zintu::sim {
namespace {

using test::read10;
using test::ten_byte_command;
using test::TestInitiator;
using test::Transcript;
using test::write10;
using Bytes = std::vector<uint8_t>;
using P = ScsiPhase;

Bytes inquiry(uint8_t allocation = 36) { return {0x12, 0, 0, 0, allocation, 0}; }
Bytes request_sense(uint8_t allocation = 18) { return {0x03, 0, 0, 0, allocation, 0}; }
Bytes read_capacity() { return {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}; }
Bytes mode_sense(uint8_t page, uint8_t allocation) { return {0x1A, 0, page, 0, allocation, 0}; }
// The LBA has 21 bits here: the top three bits of byte 1 carry the LUN, so an lba of 0x200000 or
// more would spill into them. A blocks value of 0 asks for 256.
Bytes read6(uint32_t lba, uint8_t blocks) { return {0x08, uint8_t(lba >> 16), uint8_t(lba >> 8), uint8_t(lba), blocks, 0}; }


// Blocks whose bytes tell where they are: byte k of block b is b + k.
Bytes pattern(uint32_t first_block, uint32_t blocks) {
    Bytes bytes(size_t(blocks) * 512);
    // The sum wraps at 256: in block 3, byte 255 is 258 - 256 = 2. Neighbouring blocks differ in
    // every byte, so a transfer that is off by one block cannot pass for the right one.
    for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = uint8_t(first_block + k / 512 + k % 512);
    return bytes;
}

std::string text(const Bytes& bytes, size_t at, size_t length) {
    return std::string(bytes.begin() + long(at), bytes.begin() + long(at + length));
}

// Puts a disk held in memory at ID 0 on a bus of its own, new for each test, so no sense data or
// blocks carry over. Tests call run() for a whole connection, or drive bus and initiator by hand
// when they need to stop inside one. The initiator is built from the bus, which therefore has to
// be declared before it.
class Disk : public ::testing::Test {
protected:
    explicit Disk(uint64_t blocks = 2048) : disk(std::make_unique<MemoryDisk>(blocks)) { bus.attach(0, disk); }

    // Takes the CDB first so that messages and data can be left out. With no messages the disk is
    // selected without ATN and goes straight to COMMAND.
    Transcript run(const Bytes& cdb, const Bytes& messages = {}, const Bytes& data_out = {}) {
        return initiator.run(0, messages, cdb, data_out);
    }

    // Compares whole byte lists, so it fits only runs whose messages draw no answer: a MESSAGE
    // REJECT would stand before COMMAND COMPLETE in message_in.
    void expect_good_end(const Transcript& t) {
        EXPECT_EQ(t.status, Bytes{scsi_status::good});
        EXPECT_EQ(t.message_in, Bytes{scsi_message::command_complete});
        EXPECT_TRUE(t.bus_free);
    }

    ScsiBus bus;
    ScsiDisk disk;
    TestInitiator initiator{bus};
};

// --- INQUIRY, and how selection with or without ATN begins the connection ---

struct SelectionCase {
    const char* name;
    Bytes messages;
    std::vector<ScsiPhase> phases;
};

class DiskSelection : public Disk, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(DiskSelection, InquiryAnswersWithStandardData) {
    Transcript t = run(inquiry(), GetParam().messages);
    ASSERT_TRUE(t.selected);
    EXPECT_EQ(t.phases, GetParam().phases);
    ASSERT_EQ(t.data_in.size(), 36u);
    EXPECT_EQ(t.data_in[0], 0x00);  // direct access
    EXPECT_EQ(t.data_in[2], 0x02);  // SCSI-2
    // Additional length, the number of bytes after this one: 36 - 5 = 31.
    EXPECT_EQ(t.data_in[4], 31);
    EXPECT_EQ(text(t.data_in, 8, 8), "ZINTU   ");
    EXPECT_EQ(text(t.data_in, 16, 16), "SIMULATED DISK  ");
    EXPECT_EQ(text(t.data_in, 32, 4), "1.0 ");
    expect_good_end(t);
}

// 0x80 is IDENTIFY for LUN 0, and 0xC0 adds permission to disconnect. The disk makes no use of
// that permission here: the phases are the same in both rows.
INSTANTIATE_TEST_SUITE_P(Ways, DiskSelection, ::testing::Values(
    SelectionCase{"WithoutAtnStraightToCommand", {}, {P::command, P::data_in, P::status, P::message_in}},
    SelectionCase{"WithIdentify", {0x80}, {P::message_out, P::command, P::data_in, P::status, P::message_in}},
    SelectionCase{"WithIdentifyAndDisconnectPrivilege", {0xC0},
                  {P::message_out, P::command, P::data_in, P::status, P::message_in}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Disk, NobodyAnswersAtAnEmptyIdAndSelStaysUntilTheInitiatorGivesUp) {
    // 0x08 is the mask of ID 3, where nothing is attached. The failed selection leaves SEL and ATN
    // asserted with both ID bits on the data lines, 0x08 | 0x80 = 0x88, and the initiator has to
    // take them back in two steps, SEL and the IDs first, then ATN.
    EXPECT_FALSE(bus.select(0x08, TestInitiator::own_id_mask, true));
    EXPECT_FALSE(bus.connected());
    EXPECT_EQ(bus.control_lines(), scsi_line::sel | scsi_line::atn);
    EXPECT_EQ(bus.data_lines(), 0x88);  // both IDs
    bus.end_selection();
    bus.set_attention(false);
    EXPECT_EQ(bus.control_lines(), 0);
    EXPECT_EQ(bus.data_lines(), 0);

    ASSERT_TRUE(bus.select(0x01, TestInitiator::own_id_mask, false));
    EXPECT_EQ(bus.connected_id(), 0);
    EXPECT_FALSE(bus.select(0x01, TestInitiator::own_id_mask, false)) << "the bus is not free";
}

// --- messages ---

struct MessageCase {
    const char* name;
    Bytes messages;
    Bytes replies;  // MESSAGE IN before the command goes on
};

class DiskMessages : public Disk, public ::testing::WithParamInterface<MessageCase> {};

TEST_P(DiskMessages, AnswerInMessageInThenTheCommandGoesOn) {
    Transcript t = run({0x00, 0, 0, 0, 0, 0}, GetParam().messages);  // TEST UNIT READY
    Bytes expected = GetParam().replies;
    expected.push_back(scsi_message::command_complete);
    EXPECT_EQ(t.message_in, expected);
    // A reply puts a MESSAGE IN between MESSAGE OUT and COMMAND; a message that needs no answer
    // lets the disk go straight on.
    std::vector<ScsiPhase> phases = {P::message_out};
    if (!GetParam().replies.empty()) phases.push_back(P::message_in);
    phases.insert(phases.end(), {P::command, P::status, P::message_in});
    EXPECT_EQ(t.phases, phases);
    EXPECT_EQ(t.command_bytes, 6u);
    EXPECT_EQ(t.status, Bytes{scsi_status::good});
    EXPECT_TRUE(t.bus_free);
}

// The first row asks for period 0x19 and offset 0x0F; the answer repeats the period with offset 0,
// which means asynchronous transfer. 0x07 is MESSAGE REJECT. 0x23 begins a two-byte message, so
// the 0x05 after it must be consumed with it and not be taken for a message of its own.
INSTANTIATE_TEST_SUITE_P(Kinds, DiskMessages, ::testing::Values(
    MessageCase{"SynchronousRequestGetsAsynchronousReply", {0xC0, 0x01, 0x03, 0x01, 0x19, 0x0F},
                {0x01, 0x03, 0x01, 0x19, 0x00}},
    MessageCase{"WideRequestRejected", {0x80, 0x01, 0x02, 0x03, 0x01}, {0x07}},
    MessageCase{"UnknownOneByteRejected", {0x80, 0x0E}, {0x07}},
    MessageCase{"TwoByteMessageTakenWholeAndRejectedOnce", {0x80, 0x23, 0x05}, {0x07}},
    MessageCase{"NoOperationNeedsNoAnswer", {0x80, 0x08}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Disk, AbortEndsTheConnectionBeforeAnyCommand) {
    // ABORT follows IDENTIFY in the same MESSAGE OUT, and the bus goes free without COMMAND,
    // STATUS or COMMAND COMPLETE, so the INQUIRY handed to run() is never sent.
    Transcript t = run(inquiry(), {0x80, scsi_message::abort});
    EXPECT_EQ(t.phases, std::vector<ScsiPhase>{P::message_out});
    EXPECT_TRUE(t.bus_free);
    EXPECT_TRUE(t.data_in.empty());
}

// ATN raised in the middle of DATA IN does not cut the data short: the disk goes to
// MESSAGE OUT when the data are done, then on to STATUS.
TEST_F(Disk, AttentionTakesEffectAtTheNextPhaseChange) {
    ASSERT_TRUE(bus.select(0x01, TestInitiator::own_id_mask, false));
    ASSERT_EQ(initiator.send(P::command, inquiry()), 6u);
    ASSERT_EQ(initiator.receive(P::data_in, 1).size(), 1u);
    bus.set_attention(true);
    // Asks for more than is left: 36 - 1 = 35 bytes arrive, and receive stops once the phase is no
    // longer DATA IN.
    EXPECT_EQ(initiator.receive(P::data_in, 100).size(), 35u);
    EXPECT_EQ(bus.phase(), P::message_out);
    EXPECT_EQ(initiator.send(P::message_out, {scsi_message::no_operation}), 1u);
    EXPECT_EQ(initiator.receive(P::status, 1), Bytes{scsi_status::good});
}

// --- commands ---

TEST_F(Disk, ReadCapacityGivesTheLastBlockAndTheBlockSize) {
    Transcript t = run(read_capacity());
    // Two big-endian numbers: the last block, 2048 - 1 = 0x7FF, and the block size, 0x200 = 512.
    EXPECT_EQ(t.data_in, (Bytes{0x00, 0x00, 0x07, 0xFF, 0x00, 0x00, 0x02, 0x00}));
    expect_good_end(t);
}

struct AllocationCase {
    const char* name;
    Bytes cdb;
    size_t length;
};

class DiskAllocation : public Disk, public ::testing::WithParamInterface<AllocationCase> {};

TEST_P(DiskAllocation, DataAreCutToTheAllocationLength) {
    Transcript t = run(GetParam().cdb);
    EXPECT_EQ(t.data_in.size(), GetParam().length);
    expect_good_end(t);
}

// A long allocation does not pad the answer, and a short one is not an error. INQUIRY takes 0 as
// nothing, while REQUEST SENSE takes 0 as four bytes. MODE SENSE returns 4 bytes of header, 8 of
// block descriptor and, for page 0x3F, 12 more of pages, 24 in all.
INSTANTIATE_TEST_SUITE_P(Commands, DiskAllocation, ::testing::Values(
    AllocationCase{"InquiryShort", inquiry(5), 5},
    AllocationCase{"InquiryLong", inquiry(255), 36},
    AllocationCase{"InquiryNone", inquiry(0), 0},
    AllocationCase{"RequestSenseShort", request_sense(8), 8},
    AllocationCase{"RequestSenseZeroIsFourBytes", request_sense(0), 4},
    AllocationCase{"ModeSenseHeaderOnly", mode_sense(0, 4), 4},
    AllocationCase{"ModeSenseHeaderAndDescriptor", mode_sense(0, 255), 12},
    AllocationCase{"ModeSenseAllPages", mode_sense(0x3F, 255), 24},
    AllocationCase{"TestUnitReady", {0x00, 0, 0, 0, 0, 0}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Disk, ModeSenseDescribesTheBlocks) {
    Transcript t = run(mode_sense(0, 255));
    // Byte 0 counts the bytes after itself, 12 - 1 = 11, and byte 3 gives the descriptor's 8. The
    // descriptor holds 0x000800 = 2048 blocks of 0x000200 = 512 bytes.
    EXPECT_EQ(t.data_in, (Bytes{11, 0, 0, 8, 0, 0x00, 0x08, 0x00, 0, 0x00, 0x02, 0x00}));
}

// 300 blocks leave room for a transfer of 256 that starts above block 0, and put the last valid
// LBA at 299.
class SmallDisk : public Disk {
protected:
    SmallDisk() : Disk(300) {}
};

TEST_F(SmallDisk, Read6OfLengthZeroMoves256Blocks) {
    Bytes written = pattern(0, 300);
    // Written straight to the storage, so the test does not depend on the WRITE commands.
    for (uint32_t b = 0; b < 300; ++b) ASSERT_TRUE(disk.storage().write_block(b, &written[b * 512]));
    Transcript t = run(read6(10, 0));
    EXPECT_EQ(t.phases, (std::vector<ScsiPhase>{P::command, P::data_in, P::status, P::message_in}));
    // 256 blocks from block 10 on are 10 to 265, so the slice ends before block 266.
    EXPECT_EQ(t.data_in, Bytes(written.begin() + 10 * 512, written.begin() + 266 * 512));
    expect_good_end(t);
}

TEST_F(SmallDisk, Write6ThenRead10SeeTheSameBlocks) {
    const Bytes written = pattern(7, 3);
    Transcript w = run({0x0A, 0, 0, 7, 3, 0}, {}, written);
    EXPECT_EQ(w.phases, (std::vector<ScsiPhase>{P::command, P::data_out, P::status, P::message_in}));
    expect_good_end(w);
    // Reads blocks 6 to 10, around the three written ones, 7 to 9. A write that began one block
    // too low would show in block 6, which must still be zero.
    Transcript r = run(read10(6, 5));
    ASSERT_EQ(r.data_in.size(), 5u * 512);
    EXPECT_EQ(Bytes(r.data_in.begin() + 512, r.data_in.begin() + 4 * 512), written);
    EXPECT_EQ(Bytes(r.data_in.begin(), r.data_in.begin() + 512), Bytes(512, 0));
}

TEST_F(SmallDisk, Read10OfLengthZeroMovesNothing) {
    // Unlike in READ(6), a length of 0 means no blocks here. It ends GOOD at the last block, 299.
    Transcript t = run(read10(299, 0));
    EXPECT_TRUE(t.data_in.empty());
    expect_good_end(t);
}

// --- refusals: CHECK CONDITION, then REQUEST SENSE says why once ---

struct RefusalCase {
    const char* name;
    Bytes messages;
    Bytes cdb;
    size_t cdb_length;  // what the disk takes in COMMAND
    uint8_t sense_code;
};

class DiskRefusal : public SmallDisk, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(DiskRefusal, EndsInCheckConditionAndRequestSenseReportsAndClearsIt) {
    const RefusalCase& c = GetParam();
    Transcript t = run(c.cdb, c.messages);
    // The length follows from the opcode's group, its top three bits, even when the opcode itself
    // is unknown: 0x5A is group 2 and takes 10 bytes, 0xA8 is group 5 and takes 12. This disk
    // takes 6 for groups 3 and 7.
    EXPECT_EQ(t.command_bytes, c.cdb_length);
    EXPECT_TRUE(t.data_in.empty());
    EXPECT_EQ(t.status, Bytes{scsi_status::check_condition});
    EXPECT_EQ(t.message_in, Bytes{scsi_message::command_complete});
    EXPECT_TRUE(t.bus_free);

    // REQUEST SENSE comes over a new connection, so the disk must keep the sense data after the
    // bus has gone free.
    Transcript sense = run(request_sense(), {0x80});
    expect_good_end(sense);
    ASSERT_EQ(sense.data_in.size(), 18u);
    EXPECT_EQ(sense.data_in[0], 0x70);
    EXPECT_EQ(sense.data_in[2], sense_key::illegal_request);
    EXPECT_EQ(sense.data_in[7], 10);
    EXPECT_EQ(sense.data_in[12], c.sense_code);

    // Reading the sense data clears it: the second request still returns 18 bytes, but with no
    // sense key and code 0.
    Transcript again = run(request_sense());
    ASSERT_EQ(again.data_in.size(), 18u);
    EXPECT_EQ(again.data_in[2], sense_key::no_sense);
    EXPECT_EQ(again.data_in[12], 0);
}

// A READ of 2 blocks at 299 needs block 300, one past the end; READ(6) at 100 with length 0 means
// 256 blocks and would run to 355. The WRITE of 2 blocks at 0xFFFFFFFF would wrap to an end of 1
// in 32-bit arithmetic, so the range has to be checked with more bits. 0x81 and 0x20 in byte 1
// both name LUN 1, and the last row sets the link bit in the control byte.
INSTANTIATE_TEST_SUITE_P(Causes, DiskRefusal, ::testing::Values(
    RefusalCase{"ReadPastTheEnd", {}, read10(299, 2), 10, sense_code::lba_out_of_range},
    RefusalCase{"ReadAtTheEnd", {}, read10(300, 1), 10, sense_code::lba_out_of_range},
    RefusalCase{"WritePastTheEnd", {}, ten_byte_command(0x2A, 0xFFFFFFFF, 2), 10, sense_code::lba_out_of_range},
    RefusalCase{"Read6PastTheEnd", {}, read6(100, 0), 6, sense_code::lba_out_of_range},
    RefusalCase{"UnknownOpcode", {}, {0x04, 0, 0, 0, 0, 0}, 6, sense_code::invalid_command},
    RefusalCase{"UnknownTenByteOpcode", {}, ten_byte_command(0x5A, 0, 0), 10, sense_code::invalid_command},
    RefusalCase{"TwelveByteCdb", {}, {0xA8, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0}, 12, sense_code::invalid_command},
    RefusalCase{"ReservedGroupTakesSix", {}, {0x60, 0, 0, 0, 0, 0}, 6, sense_code::invalid_command},
    RefusalCase{"VendorGroupTakesSix", {}, {0xE0, 0, 0, 0, 0, 0}, 6, sense_code::invalid_command},
    RefusalCase{"LunOneByIdentify", {0x81}, {0x00, 0, 0, 0, 0, 0}, 6, sense_code::lun_not_supported},
    RefusalCase{"LunOneInTheCdb", {}, {0x00, 0x20, 0, 0, 0, 0}, 6, sense_code::lun_not_supported},
    RefusalCase{"VitalProductData", {}, {0x12, 0x01, 0x80, 0, 36, 0}, 6, sense_code::invalid_field_in_cdb},
    RefusalCase{"LinkedCommand", {}, {0x00, 0, 0, 0, 0, 0x01}, 6, sense_code::invalid_field_in_cdb}),
    [](const auto& info) { return std::string(info.param.name); });

// --- the lines on the bus, step by step ---

TEST_F(Disk, ControlAndDataLinesShowTheBusAtEveryStep) {
    using namespace scsi_line;
    EXPECT_EQ(bus.control_lines(), 0);

    ASSERT_TRUE(bus.select(0x01, TestInitiator::own_id_mask, true));
    EXPECT_EQ(bus.control_lines(), req | bsy | atn | msg | cd);  // MESSAGE OUT
    bus.set_initiator_data(0x80);
    EXPECT_EQ(bus.data_lines(), 0x80);
    // While ATN stays up the target goes on asking for message bytes, so it has to fall before the
    // ACK of the last one.
    bus.set_attention(false);  // before the last (only) message byte
    EXPECT_EQ(bus.control_lines(), req | bsy | msg | cd);
    // ACK takes the place of REQ and the phase stays; the disk moves on only when ACK is released.
    bus.acknowledge();
    EXPECT_EQ(bus.control_lines(), ack | bsy | msg | cd);
    bus.release_acknowledge();
    EXPECT_EQ(bus.control_lines(), req | bsy | cd);  // COMMAND

    // An allocation of 2 keeps DATA IN to two bytes, both 0x00 in this disk's INQUIRY data.
    const Bytes cdb = inquiry(2);
    for (uint8_t byte : cdb) {
        EXPECT_EQ(bus.control_lines(), req | bsy | cd);
        bus.set_initiator_data(byte);
        EXPECT_EQ(bus.data_lines(), byte);
        bus.acknowledge();
        EXPECT_EQ(bus.control_lines(), ack | bsy | cd);
        bus.release_acknowledge();
    }
    EXPECT_EQ(bus.control_lines(), req | bsy | io);  // DATA IN: the target's bytes on the lines
    EXPECT_EQ(bus.data_lines(), 0x00);
    bus.acknowledge();
    bus.release_acknowledge();
    EXPECT_EQ(bus.data_lines(), 0x00);
    bus.acknowledge();
    EXPECT_EQ(bus.control_lines(), ack | bsy | io);
    bus.release_acknowledge();

    EXPECT_EQ(bus.control_lines(), req | bsy | cd | io);  // STATUS
    EXPECT_EQ(bus.data_lines(), scsi_status::good);
    bus.acknowledge();
    bus.release_acknowledge();
    EXPECT_EQ(bus.control_lines(), req | bsy | msg | cd | io);  // MESSAGE IN
    EXPECT_EQ(bus.data_lines(), scsi_message::command_complete);

    // The chip holds ACK on the last message byte until CLEAR ACK: the disk stays.
    bus.acknowledge();
    EXPECT_EQ(bus.control_lines(), ack | bsy | msg | cd | io);
    EXPECT_TRUE(bus.connected());
    EXPECT_TRUE(bus.ack_held());
    // Releasing ACK on COMMAND COMPLETE is what ends the connection, and all lines fall with it.
    bus.release_acknowledge();
    EXPECT_FALSE(bus.connected());
    EXPECT_EQ(bus.control_lines(), 0);
    EXPECT_EQ(bus.data_lines(), 0);
}

TEST_F(Disk, AckHeldOnCommandCompleteKeepsTheBusUntilReleased) {
    ASSERT_TRUE(bus.select(0x01, TestInitiator::own_id_mask, false));
    initiator.send(P::command, {0x00, 0, 0, 0, 0, 0});
    EXPECT_EQ(initiator.receive(P::status, 1), Bytes{scsi_status::good});
    // The last argument keeps ACK asserted after the byte, so the test can look at the bus before
    // the release.
    EXPECT_EQ(initiator.receive(P::message_in, 1, true), Bytes{scsi_message::command_complete});
    for (int k = 0; k < 3; ++k) {  // the bus asked again and again: nothing moves on
        EXPECT_TRUE(bus.connected());
        EXPECT_FALSE(bus.requesting());
        EXPECT_EQ(bus.phase(), P::message_in);
    }
    bus.acknowledge();  // asserting it again changes nothing
    EXPECT_TRUE(bus.connected());
    bus.release_acknowledge();
    EXPECT_FALSE(bus.connected());
    EXPECT_FALSE(bus.ack_held());
}

// --- SCSI RST ---

TEST_F(Disk, ResetInTheMiddleOfAWriteReleasesEverythingAndWritesNothing) {
    ASSERT_TRUE(bus.select(0x01, TestInitiator::own_id_mask, true));
    ASSERT_EQ(initiator.send(P::message_out, {0x80}), 1u);
    ASSERT_EQ(initiator.send(P::command, write10(5, 1)), 10u);
    // Only 100 of the block's 512 bytes, so the disk is left waiting for the rest.
    ASSERT_EQ(initiator.send(P::data_out, Bytes(100, 0xAB)), 100u);
    // ATN and ACK are raised so that the reset has more to release than the connection.
    bus.set_attention(true);
    bus.acknowledge();

    bus.reset();
    EXPECT_FALSE(bus.connected());
    EXPECT_FALSE(bus.ack_held());
    EXPECT_FALSE(bus.attention());
    EXPECT_EQ(bus.control_lines(), 0);
    EXPECT_EQ(bus.data_lines(), 0);
    // Filled with 0xFF so that the zeros compared below must come from the disk. They show that
    // the 100 bytes received did not reach the medium.
    Bytes block(512, 0xFF);
    ASSERT_TRUE(disk.storage().read_block(5, block.data()));
    EXPECT_EQ(block, Bytes(512, 0));

    Transcript t = run(inquiry(), {0x80});  // a new connection starts from the beginning
    EXPECT_EQ(t.phases.front(), P::message_out);
    EXPECT_EQ(t.data_in.size(), 36u);
    expect_good_end(t);
}

// --- the image file ---

TEST(DiskImage, WriteThenReadRoundTripsAndEveryBlockIsInTheFileBeforeStatus) {
    zintu::test::TempFolder folder;
    std::string path = folder / "disk.img";
    std::string error;
    auto storage = ImageFileDisk::open(path, 16, error);
    ASSERT_NE(storage, nullptr) << error;
    ScsiBus bus;
    ScsiDisk disk(std::move(storage));
    bus.attach(0, disk);
    TestInitiator initiator(bus);

    const Bytes written = pattern(3, 2);
    Bytes in_file_at_status;
    // Looks at the file when STATUS begins, through a stream of its own, so it sees only what the
    // disk has already handed over and not what it may still hold in a buffer. The lambda captures
    // locals by reference, so it must not be called after they are gone.
    initiator.on_phase = [&](ScsiPhase phase) {
        if (phase != P::status) return;
        std::ifstream file(path, std::ios::binary);
        in_file_at_status.assign(std::istreambuf_iterator<char>(file), {});
    };
    Transcript w = initiator.run(0, {0xC0}, write10(3, 2), written);
    EXPECT_EQ(w.phases, (std::vector<ScsiPhase>{P::message_out, P::command, P::data_out, P::status, P::message_in}));
    EXPECT_EQ(w.status, Bytes{scsi_status::good});
    ASSERT_EQ(in_file_at_status.size(), 16u * 512);
    EXPECT_EQ(Bytes(in_file_at_status.begin() + 3 * 512, in_file_at_status.begin() + 5 * 512), written);
    EXPECT_EQ(Bytes(in_file_at_status.begin(), in_file_at_status.begin() + 3 * 512), Bytes(3 * 512, 0));

    // Without this the STATUS phase of the read below would load the file again.
    initiator.on_phase = nullptr;
    Transcript r = initiator.run(0, {}, read10(3, 2));
    EXPECT_EQ(r.data_in, written);
    EXPECT_EQ(r.status, Bytes{scsi_status::good});
}

// A medium that fails must never let a WRITE end GOOD.
class FailingDisk final : public DiskStorage {
public:
    // Eight blocks put the test's two-block write at LBA 0 in range, so it gets as far as the
    // medium instead of being refused for its address.
    uint64_t block_count() const override { return 8; }
    bool read_block(uint64_t, uint8_t* out) override { return std::fill_n(out, block_size, 0), true; }
    // Writing and flushing both fail, so the test does not tell which of the two the disk noticed.
    bool write_block(uint64_t, const uint8_t*) override { return false; }
    bool flush() override { return false; }
};

TEST(DiskMedium, AWriteThatCannotReachTheMediumEndsInMediumError) {
    ScsiBus bus;
    ScsiDisk disk(std::make_unique<FailingDisk>());
    bus.attach(0, disk);
    TestInitiator initiator(bus);
    // 1024 bytes are exactly the two blocks the command names, so the data are complete and the
    // error comes from the medium.
    Transcript w = initiator.run(0, {}, write10(0, 2), Bytes(1024, 1));
    EXPECT_EQ(w.status, Bytes{scsi_status::check_condition});
    EXPECT_TRUE(w.bus_free);
    Transcript s = initiator.run(0, {}, request_sense());
    ASSERT_EQ(s.data_in.size(), 18u);
    EXPECT_EQ(s.data_in[2], sense_key::medium_error);
    EXPECT_EQ(s.data_in[12], sense_code::write_error);
}

} // namespace
} // namespace zintu::sim
