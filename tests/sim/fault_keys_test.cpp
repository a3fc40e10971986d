// Faults a bus description keeps to part of the traffic: a transfer that fails after
// its good blocks, and any fault kept to one opcode or to commands touching a block
// range. Driven through the bus with the test initiator.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sim/scsi/scsi_disk.h"
#include "sim/scsi_initiator.h"

namespace zintu::sim {
namespace {

using test::read10;
using test::TestInitiator;
using test::Transcript;
using test::write10;
using Bytes = std::vector<uint8_t>;

constexpr uint8_t read10_op = 0x28, write10_op = 0x2A;
const Bytes test_unit_ready = {0x00, 0, 0, 0, 0, 0};
const Bytes request_sense = {0x03, 0, 0, 0, 18, 0};
const Bytes good = {scsi_status::good}, check = {scsi_status::check_condition};

// Each byte depends on its block's absolute number, so a read of several blocks can be compared
// with blocks stored one at a time. Block 3 begins at 3 * 7 = 21 both in pattern(3, 1) and as the
// second block of pattern(2, 2).
Bytes pattern(uint32_t first_block, uint32_t blocks) {
    Bytes bytes(size_t(blocks) * 512);
    for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = uint8_t((first_block + k / 512) * 7 + k % 512 % 251);
    return bytes;
}

// A test calls add() once with its fault, then sends commands through the initiator. What the disk
// holds is filled in and looked at through its storage, not by commands, so neither can use up the
// fault.
class FaultKeys : public ::testing::Test {
protected:
    ScsiDisk& add(const FaultSetup& fault, DisconnectWhen disconnect = DisconnectWhen::never) {
        TargetSetup setup;
        setup.disconnect = disconnect;
        setup.faults.push_back(fault);
        disk = std::make_unique<ScsiDisk>(std::make_unique<MemoryDisk>(64), setup);
        bus.attach(setup.id, *disk);
        disk->reset();
        // Only blocks 0 to 15 get a pattern; a test that compares contents has to stay within
        // them.
        for (uint32_t b = 0; b < 16; ++b) disk->storage().write_block(b, pattern(b, 1).data());
        return *disk;
    }
    Bytes sense() {
        Transcript t = initiator.run(0, {}, request_sense);
        // A sense of the wrong length becomes 18 bytes of 0xFF, so the callers can index it freely
        // and their comparisons fail instead of reading past the end.
        return t.data_in.size() == 18 ? t.data_in : Bytes(18, 0xFF);
    }
    Bytes block(uint32_t lba) {
        Bytes b(512);
        disk->storage().read_block(lba, b.data());
        return b;
    }

    ScsiBus bus;
    std::unique_ptr<ScsiDisk> disk;
    // Takes the bus by its constructor, so it has to be declared after it.
    TestInitiator initiator{bus};
};

// --- a transfer that ends in CHECK CONDITION after N good blocks ---

struct TransferCase {
    const char* name;
    bool reading;
    // The failing block is lba + after_blocks: 1 + 2 = 3 in the first case.
    uint32_t lba, blocks, after_blocks;
    uint8_t code;  // of the sense; none: the transfer ends GOOD
};

class TransferError : public FaultKeys, public ::testing::WithParamInterface<TransferCase> {};

TEST_P(TransferError, MovesTheGoodBlocksThenNamesTheFailingOne) {
    const TransferCase& c = GetParam();
    FaultSetup f;
    f.kind = FaultKind::transfer_error;
    f.after_blocks = c.after_blocks;
    add(f);
    Bytes cdb = c.reading ? read10(c.lba, c.blocks) : write10(c.lba, c.blocks);
    Transcript t = initiator.run(0, {}, cdb, Bytes(size_t(c.blocks) * 512, 0xEE));
    // A command that fails moves after_blocks blocks and one that ends GOOD moves them all, so
    // with 4 blocks and a fault after 2, the read must return exactly 2.
    uint32_t moved = c.code == sense_code::none ? c.blocks : c.after_blocks;
    if (c.reading) {
        EXPECT_EQ(t.data_in, pattern(c.lba, moved));
    }
    for (uint32_t b = 0; !c.reading && b < c.blocks; ++b) {
        // Blocks before the failing one hold the new 0xEE bytes; the failing one and those after
        // it must still hold their old pattern.
        EXPECT_EQ(block(c.lba + b), b < moved ? Bytes(512, 0xEE) : pattern(c.lba + b, 1)) << "block " << b;
    }
    // Fetched before the command is repeated below, since sense data describes the command just
    // ended.
    Bytes sn = sense();
    if (c.code == sense_code::none) {
        EXPECT_EQ(t.status, good);
        EXPECT_EQ(sn[2], sense_key::no_sense);
        return;
    }
    EXPECT_EQ(t.status, check);
    EXPECT_EQ(sn[0], 0xF0) << "VALID";
    EXPECT_EQ(sn[2], sense_key::medium_error);
    EXPECT_EQ(sn[12], c.code);
    // The information field, bytes 3 to 6 with the highest first, names the failing block. The
    // block numbers here fit in the last byte.
    EXPECT_EQ((Bytes(sn.begin() + 3, sn.begin() + 7)), (Bytes{0, 0, 0, uint8_t(c.lba + c.after_blocks)}));
    EXPECT_EQ(initiator.run(0, {}, cdb, Bytes(size_t(c.blocks) * 512, 0xEE)).status, good)
        << "one strike, then the transfer goes through";
}

// The cases sit on both sides of the limit: a fault after 3 blocks strikes the last of 4, while
// one after 2 is never reached by a read of 2.
INSTANTIATE_TEST_SUITE_P(Transfers, TransferError, ::testing::Values(
    TransferCase{"ReadAfterTwoBlocks", true, 1, 4, 2, sense_code::read_error},
    TransferCase{"ReadAtItsFirstBlock", true, 5, 3, 0, sense_code::read_error},
    TransferCase{"ReadAtItsLastBlock", true, 0, 4, 3, sense_code::read_error},
    TransferCase{"ReadNoLongerThanN", true, 2, 2, 2, sense_code::none},
    TransferCase{"WriteAfterOneBlock", false, 2, 3, 1, sense_code::write_error},
    TransferCase{"WriteAtItsFirstBlock", false, 6, 2, 0, sense_code::write_error},
    TransferCase{"WriteNoLongerThanN", false, 6, 2, 5, sense_code::none}),
    [](const auto& info) { return std::string(info.param.name); });

// --- any fault kept to an opcode and/or a block range ---

struct KeptCase {
    const char* name;
    FaultKind kind;
    ScsiPhase phase;
    int opcode;                    // -1: any
    // Both ends belong to the range. Block 0 alone can't be written this way, as 0, 0 turns the
    // range off.
    uint32_t first_lba, last_lba;  // both 0: no range
    Bytes spared_cdb;              // a command the fault leaves alone
    Bytes struck_cdb;              // one it strikes
    // Empty where the target leaves the bus before it sends a status byte.
    Bytes struck_status;           // what that one ends with
};

class KeptFault : public FaultKeys, public ::testing::WithParamInterface<KeptCase> {};

TEST_P(KeptFault, StrikesOnlyTheCommandsItIsKeptTo) {
    const KeptCase& c = GetParam();
    FaultSetup f;
    f.kind = c.kind;
    f.phase = c.phase;
    f.opcode = int16_t(c.opcode);
    f.by_blocks = c.last_lba != 0;
    f.first_lba = c.first_lba;
    f.last_lba = c.last_lba;
    add(f);
    // Enough for the longest write in the table, 4 blocks.
    Bytes data(4 * 512, 0xEE);
    EXPECT_EQ(initiator.run(0, {}, c.spared_cdb, data).status, good) << "spared";
    // The spared command goes first, and twice: had it used up the strike, the struck command
    // below would end GOOD.
    EXPECT_EQ(initiator.run(0, {}, c.spared_cdb, data).status, good) << "spared again: the strike is still unused";
    EXPECT_EQ(initiator.run(0, {}, c.struck_cdb, data).status, c.struck_status) << "struck";
    EXPECT_EQ(initiator.run(0, {}, c.struck_cdb, data).status, good) << "one strike only";
}

// One shared block is enough to be struck: blocks 12 and 13 meet the range 10 to 12, and 18 to 21
// meet 20 to 29, while 6 to 9 and 16 to 19 stop short. With both keys set, a write inside the
// range is still spared.
INSTANTIATE_TEST_SUITE_P(Keys, KeptFault, ::testing::Values(
    KeptCase{"NotReadyForWritesOnly", FaultKind::not_ready, ScsiPhase::data_in, write10_op, 0, 0,
             read10(0, 1), write10(0, 1), check},
    KeptCase{"NotReadyForABlockRange", FaultKind::not_ready, ScsiPhase::data_in, -1, 10, 12,
             read10(6, 4), read10(12, 2), check},
    KeptCase{"NotReadyLeavesCommandsWithoutBlocks", FaultKind::not_ready, ScsiPhase::data_in, -1, 0, 1,
             test_unit_ready, read10(1, 1), check},
    KeptCase{"OpcodeAndRangeTogether", FaultKind::not_ready, ScsiPhase::data_in, read10_op, 4, 4,
             write10(4, 1), read10(3, 2), check},
    KeptCase{"TransferErrorForReadsOnly", FaultKind::transfer_error, ScsiPhase::data_in, read10_op, 0, 0,
             write10(0, 2), read10(0, 2), check},
    KeptCase{"DisconnectInStatusOfTestUnitReady", FaultKind::disconnect, ScsiPhase::status, 0x00, 0, 0,
             read10(0, 1), test_unit_ready, Bytes{}},
    KeptCase{"DisconnectInDataOfABlockRange", FaultKind::disconnect, ScsiPhase::data_out, -1, 20, 29,
             write10(16, 4), write10(18, 4), Bytes{}}),
    [](const auto& info) { return std::string(info.param.name); });

// A medium-error fault's range is its bad blocks; an opcode keeps it to reads or writes.
TEST_F(FaultKeys, AMediumErrorKeptToWritesLetsReadsThrough) {
    FaultSetup f;
    f.kind = FaultKind::medium_error;
    f.opcode = write10_op;
    f.first_lba = 3;
    f.last_lba = 3;
    add(f);
    // Blocks 2 and 3, so the read crosses the bad block and still has to succeed.
    Transcript t = initiator.run(0, {}, read10(2, 2));
    EXPECT_EQ(t.status, good);
    EXPECT_EQ(t.data_in, pattern(2, 2));
    EXPECT_EQ(initiator.run(0, {}, write10(2, 2), Bytes(2 * 512, 0xEE)).status, check);
    // The low byte of the information field: block 3, not block 2 where the write began.
    EXPECT_EQ(sense()[6], 3);
    EXPECT_EQ(block(3), pattern(3, 1));
}

// A write-protect fault kept to blocks protects those only.
TEST_F(FaultKeys, AWriteProtectKeptToARangeGuardsThoseBlocks) {
    FaultSetup f;
    f.kind = FaultKind::write_protect;
    f.by_blocks = true;
    f.first_lba = 8;
    f.last_lba = 9;
    add(f);
    EXPECT_EQ(initiator.run(0, {}, write10(6, 2), Bytes(2 * 512, 0xEE)).status, good);
    // Blocks 7 and 8: only the second is protected, yet the whole command is refused. Block 7 was
    // already overwritten above, so block 8 is the one that can show whether anything was written.
    EXPECT_EQ(initiator.run(0, {}, write10(7, 2), Bytes(2 * 512, 0xEE)).status, check);
    EXPECT_EQ(sense()[2], sense_key::data_protect);
    EXPECT_EQ(block(8), pattern(8, 1));
}

// A reselect fault sees the command it reselects for.
TEST_F(FaultKeys, AReselectFaultKeptToWritesSparesAReadsReselection) {
    FaultSetup f;
    f.kind = FaultKind::reselect_no_identify;
    f.opcode = write10_op;
    add(f, DisconnectWhen::after_command);
    Bytes data(512, 0xEE);
    auto reselection_messages = [&](const Bytes& cdb) {
        // 0xC0 is IDENTIFY with the disconnect privilege, which lets the target free the bus after
        // the command.
        Transcript t = initiator.run(0, {0xC0}, cdb, data);
        EXPECT_TRUE(t.bus_free && t.status.empty()) << "disconnected";
        // Simulated time has to be moved on to the target's reselection before it can be answered.
        bus.advance_to(bus.next_event_time());
        EXPECT_TRUE(bus.reselecting() && bus.answer_reselection());
        return initiator.follow({}, {}, data).message_in;
    };
    // The read goes first, so its reselection also shows that a spared command leaves the fault
    // for the write.
    EXPECT_EQ(reselection_messages(read10(0, 1)).at(0), 0x80) << "IDENTIFY";
    // at(0) throws on an empty list, so the target must send some message here, just not IDENTIFY.
    EXPECT_NE(reselection_messages(write10(0, 1)).at(0), 0x80) << "no IDENTIFY";
}

} // namespace
} // namespace zintu::sim
