// Whole scripts against the simulated disk: the SCSI instructions, phase mismatch and
// the data reaching memory and the image file.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "sim/script_rig.h"
#include "support/temp_folder.h"

namespace zintu::test {
namespace {

using namespace words;

// Data the scripts move: messages and CDBs in, buffers out.
constexpr uint32_t identify_at = data_base, cdb_at = data_base + 0x10, buffer_at = data_base + 0x100,
                   status_at = data_base + 0x80, message_at = data_base + 0x88, table_at = data_base + 0x800;

// Select with ATN, IDENTIFY, the CDB, a data phase, status, COMMAND COMPLETE, CLEAR ACK,
// WAIT DISCONNECT, INT 1; INT 2 when the status is not GOOD.
std::vector<uint32_t> command_script(uint32_t cdb_length, uint8_t data_phase, uint32_t data_count) {
    return {select_atn(0x01), 0,
            move_when(msg_out, 1), identify_at,
            move_when(command, cdb_length), cdb_at,
            move_when(data_phase, data_count), buffer_at,
            move_when(status, 1), status_at,
            int_if_not_data(0x00), 2,
            move_when(msg_in, 1), message_at,
            clear_ack, 0,
            wait_disconnect, 0,
            int_always, 1};
}

void expect_clean_end(ScriptRig& rig) {
    EXPECT_EQ(rig.get(ISTAT), 0x01);
    EXPECT_EQ(rig.get(DSTAT), 0x84);
    EXPECT_EQ(rig.get32(DSPS), 1u);
    EXPECT_EQ(rig.get(SSTAT0), 0x00);
    EXPECT_EQ(rig.get(SBCL), 0x00);  // bus free
    EXPECT_EQ(rig.get(SCNTL1) & 0x10, 0);
    EXPECT_EQ(rig.memory(status_at, 1)[0], 0x00);
    EXPECT_EQ(rig.memory(message_at, 1)[0], 0x00);
}

class Inquiry : public ::testing::TestWithParam<Path> {};
INSTANTIATE_TEST_SUITE_P(Both, Inquiry, ::testing::Values(Path::memory, Path::ports),
                         [](const auto& info) { return std::string(path_name(info.param)); });

TEST_P(Inquiry, SelectIdentifyInquiryStatusMessageDisconnect) {
    ScriptRig rig(GetParam());
    rig.bytes(identify_at, {0x80});
    rig.bytes(cdb_at, {0x12, 0, 0, 0, 36, 0});
    rig.words(script_base, command_script(6, data_in, 36));
    rig.start(script_base);
    ASSERT_TRUE(rig.run_to_stop());
    expect_clean_end(rig);
    std::vector<uint8_t> data = rig.memory(buffer_at, 36);
    EXPECT_EQ(data[0], 0x00);  // a direct-access device
    EXPECT_GE(data[4], 31);    // additional length
    EXPECT_EQ(rig.get(SFBR), 0x00);  // the first byte of the last move in: COMMAND COMPLETE
}

TEST(InquiryTime, TakesItsUnitsWhateverTheSlices) {
    for (uint32_t slice : {1u, 7u, 1000u}) {
        ScriptRig rig;
        rig.bytes(identify_at, {0x80});
        rig.bytes(cdb_at, {0x12, 0, 0, 0, 36, 0});
        rig.words(script_base, command_script(6, data_in, 36));
        rig.start(script_base);
        uint64_t spent = 0;
        while (rig.running() && spent < 10'000) {
            rig.machine.advance(slice);
            spent += slice;
        }
        // Ten instructions and 45 bytes on the bus, one unit each.
        EXPECT_EQ((spent + slice - 1) / slice, (55 + slice - 1) / slice) << "slice " << slice;
        expect_clean_end(rig);
        EXPECT_EQ(rig.memory(buffer_at + 4, 1)[0], 31) << "slice " << slice;
    }
}

TEST_P(Inquiry, StepByStepTheBusShowsEachPhase) {
    ScriptRig rig(GetParam());
    rig.bytes(identify_at, {0x80});
    rig.bytes(cdb_at, {0x12, 0, 0, 0, 36, 0});
    rig.words(script_base, command_script(6, data_in, 36));
    // After each instruction: SBCL (REQ BSY and the next phase), ISTAT connected.
    struct After {
        uint8_t sbcl;
        uint8_t istat;
    };
    const After steps[] = {
        {0xA8 | msg_out, 0x09},  // selected with ATN: REQ BSY ATN MSG_OUT
        {0xA0 | command, 0x09},  // ATN dropped before the last message byte
        {0xA0 | data_in, 0x09},
        {0xA0 | status, 0x09},
        {0xA0 | msg_in, 0x09},   // INT IF NOT 0: not taken
        {0xA0 | msg_in, 0x09},
        {0x60 | msg_in, 0x09},   // the last MSG IN byte: ACK held, no REQ
        {0x00, 0x01},            // CLEAR ACK: the disk leaves, and with the bus free the chip is not connected
        {0x00, 0x01},            // WAIT DISCONNECT
    };
    uint32_t at = script_base;
    int n = 0;
    for (const After& s : steps) {
        rig.start(at, true);
        rig.run(1000);
        EXPECT_EQ(rig.get(SBCL), s.sbcl) << "step " << n;
        EXPECT_EQ(rig.get(ISTAT), s.istat) << "step " << n;
        EXPECT_EQ(rig.get(DSTAT), 0x88) << "step " << n;
        at = rig.get32(DSP);
        ++n;
    }
}

TEST(ScsiForms, TableIndirectSelectAndMovesAsTheExampleUsesThem) {
    ScriptRig rig;
    rig.bytes(identify_at, {0x80});
    rig.bytes(cdb_at, {0x12, 0, 0, 0, 36, 0});
    rig.words(table_at, {0x00010000, 0, 36, buffer_at});  // select entry; buffer entry at +8
    rig.words(data_base + 0x40, {buffer_at + 0x40});         // an indirect pointer to the status cell
    rig.set32(SRTCHA, table_at);
    rig.words(script_base, {select_atn_table(0), 0,
                            move_when(msg_out, 1), identify_at,
                            move_when(command, 6), cdb_at,
                            move_table_when(data_in), 8,
                            move_indirect_when(status, 1), data_base + 0x40,
                            move_when(msg_in, 1), message_at,
                            clear_ack, 0, wait_disconnect, 0, int_always, 1});
    rig.start(script_base);
    ASSERT_TRUE(rig.run_to_stop());
    EXPECT_EQ(rig.get(DSTAT), 0x84);
    EXPECT_EQ(rig.get(SDID), 0x01);
    EXPECT_EQ(rig.memory(buffer_at, 1)[0], 0x00);
    EXPECT_GE(rig.memory(buffer_at + 4, 1)[0], 31);
    EXPECT_EQ(rig.memory(buffer_at + 0x40, 1)[0], 0x00);  // GOOD, through the pointer
}

TEST(ScsiForms, SelectWithoutAtnGoesStraightToCommand) {
    ScriptRig rig;
    rig.bytes(cdb_at, {0x12, 0, 0, 0, 36, 0});
    rig.words(script_base, {select(0x01), 0,
                            jump_if_not_phase(command), script_base + 0x60,  // no wait: the phase as it is
                            move_when(command, 6), cdb_at,
                            move_when(data_in, 36), buffer_at,
                            move_when(status, 1), status_at,
                            move_when(msg_in, 1), message_at,
                            clear_ack, 0, wait_disconnect, 0, int_always, 1});
    rig.words(script_base + 0x60, {int_always, 6});
    rig.start(script_base);
    ASSERT_TRUE(rig.run_to_stop());
    expect_clean_end(rig);
    EXPECT_EQ(rig.memory(buffer_at, 1)[0], 0x00);
}

// ATN raised before the selection is on the bus while it selects: the target asks for
// a message first, as after SELECT ATN.
TEST(ScsiForms, AtnSetBeforeASelectWithoutAtnStillTakesTheTargetToMessageOut) {
    ScriptRig rig;
    rig.words(script_base, {set_atn, 0, select(0x01), 0, jump_when_phase(msg_out), script_base + 0x60, int_always, 6});
    rig.words(script_base + 0x60, {int_always, 1});
    rig.start(script_base);
    ASSERT_TRUE(rig.run_to_stop());
    EXPECT_EQ(rig.get32(DSPS), 1u);
    EXPECT_EQ(rig.get(SBCL) & 0x0F, 0x0E);  // ATN, MSG, C/D: MESSAGE OUT
}

TEST(ScsiForms, ASynchronousTransferRequestIsAnsweredBeforeTheCommand) {
    ScriptRig rig;
    // IDENTIFY and a synchronous transfer request in one MESSAGE OUT move: ATN stays up
    // until its last byte.
    rig.bytes(identify_at, {0x80, 0x01, 0x03, 0x01, 25, 8});
    rig.bytes(cdb_at, {0x00, 0, 0, 0, 0, 0});  // TEST UNIT READY
    rig.words(script_base, {select_atn(0x01), 0,
                            move_when(msg_out, 6), identify_at,
                            move_when(msg_in, 5), buffer_at,  // the answer; ACK held on its last byte
                            clear_ack, 0,
                            move_when(command, 6), cdb_at,
                            move_when(status, 1), status_at,
                            move_when(msg_in, 1), message_at,
                            clear_ack, 0, wait_disconnect, 0, int_always, 1});
    rig.start(script_base);
    ASSERT_TRUE(rig.run_to_stop());
    expect_clean_end(rig);
    std::vector<uint8_t> answer = rig.memory(buffer_at, 5);
    EXPECT_EQ(answer[0], 0x01);  // extended
    EXPECT_EQ(answer[2], 0x01);  // synchronous data transfer
    EXPECT_EQ(answer[4], 0x00);  // offset 0: asynchronous
}

TEST(ScsiForms, PhaseMismatchLeavesWhatWasNotMoved) {
    ScriptRig rig;
    rig.bytes(identify_at, {0x80});
    rig.bytes(cdb_at, {0x12, 0, 0, 0, 36, 0});
    // Asks for 100 bytes of data; the disk gives 36 and goes to STATUS.
    rig.words(script_base, {select_atn(0x01), 0, move_when(msg_out, 1), identify_at, move_when(command, 6), cdb_at,
                            move_when(data_in, 100), buffer_at, int_always, 1});
    rig.start(script_base);
    ASSERT_TRUE(rig.run_to_stop());
    EXPECT_EQ(rig.get(ISTAT), 0x0A);  // SCSI interrupt, still connected
    EXPECT_EQ(rig.get(SSTAT0), 0x80);
    EXPECT_EQ(rig.get(DSTAT), 0x80);
    EXPECT_EQ(rig.get32(DSP), script_base + 32);  // past the block move
    EXPECT_EQ(rig.get32(DBC), 0x09000000u | (100 - 36));
    EXPECT_EQ(rig.get32(DNAD), buffer_at + 36);
    EXPECT_EQ(rig.get(SSTAT2) & 0x07, status);
    EXPECT_EQ(rig.get(SBCL) & 0x07, status);

    // The script can go on from there: a phase jump takes it to the status move.
    rig.words(script_base + 0x40, {jump_when_phase(status), script_base + 0x50, int_always, 3,
                                   move_when(status, 1), status_at, move_when(msg_in, 1), message_at,
                                   clear_ack, 0, wait_disconnect, 0, int_always, 1});
    rig.start(script_base + 0x40);
    ASSERT_TRUE(rig.run_to_stop());
    expect_clean_end(rig);
}

TEST(ScsiForms, AMoveInTheWrongPhaseIsAMismatchBeforeAnyByte) {
    ScriptRig rig;
    rig.words(script_base, {select_atn(0x01), 0, move_when(command, 6), cdb_at, int_always, 1});
    rig.start(script_base);
    ASSERT_TRUE(rig.run_to_stop());
    EXPECT_EQ(rig.get(SSTAT0), 0x80);
    EXPECT_EQ(rig.get32(DBC) & 0xFFFFFF, 6u);
    EXPECT_EQ(rig.get32(DNAD), cdb_at);
    EXPECT_EQ(rig.get(SSTAT2) & 0x07, msg_out);
}

TEST(ScsiForms, AMoveAfterTheTargetLeftIsAnUnexpectedDisconnect) {
    ScriptRig rig;
    rig.bytes(identify_at, {0x80});
    rig.bytes(cdb_at, {0x00, 0, 0, 0, 0, 0});  // TEST UNIT READY: no data
    rig.words(script_base, {select_atn(0x01), 0, move_when(msg_out, 1), identify_at, move_when(command, 6), cdb_at,
                            move_when(status, 1), status_at, move_when(msg_in, 1), message_at, clear_ack, 0,
                            move_when(msg_in, 1), message_at, int_always, 1});
    rig.start(script_base);
    ASSERT_TRUE(rig.run_to_stop());
    EXPECT_EQ(rig.get(SSTAT0), 0x04);
    EXPECT_EQ(rig.get(ISTAT) & 0x08, 0);
    EXPECT_EQ(rig.get32(DBC) & 0xFFFFFF, 1u);
}

TEST(ScsiForms, AWaitForAValidPhaseWaitsForTheTargetOrStopsWhenItLeft) {
    {  // nothing on the bus: it waits until aborted
        ScriptRig rig;
        rig.words(script_base, {jump_when_phase(data_in), script_base, int_always, 1});
        rig.start(script_base);
        rig.run(500'000);
        EXPECT_TRUE(rig.running());
        rig.abort();
        EXPECT_EQ(rig.get(DSTAT), 0x90);
    }
    // The target left after CLEAR ACK and the script did not wait for it: stop.
    ScriptRig rig;
    rig.bytes(identify_at, {0x80});
    rig.bytes(cdb_at, {0x00, 0, 0, 0, 0, 0});
    rig.words(script_base, {select_atn(0x01), 0, move_when(msg_out, 1), identify_at, move_when(command, 6), cdb_at,
                            move_when(status, 1), status_at, move_when(msg_in, 1), message_at, clear_ack, 0,
                            jump_when_phase(msg_in), script_base, int_always, 1});
    rig.start(script_base);
    ASSERT_TRUE(rig.run_to_stop());
    EXPECT_EQ(rig.get(SSTAT0), 0x04);
    EXPECT_EQ(rig.get(DSTAT), 0x80);
    EXPECT_EQ(rig.get32(DSP), script_base + 0x38);
}

TEST(ScsiForms, AMoveWithNothingOnTheBusWaitsUntilAborted) {
    ScriptRig rig;
    rig.words(script_base, {move_when(data_in, 4), buffer_at, int_always, 1});
    rig.start(script_base);
    rig.run(1'000'000);
    EXPECT_TRUE(rig.running());
    rig.abort();
    EXPECT_EQ(rig.get(DSTAT), 0x90);
    EXPECT_EQ(rig.get(SSTAT0), 0x00);
}

TEST(ScsiForms, SetAndClearDriveAtnAckAndTargetMode) {
    ScriptRig rig;
    rig.words(script_base, {set_atn, 0, set_target, 0});
    rig.start(script_base, true);
    rig.run(10);
    EXPECT_EQ(rig.get(SBCL), 0x08);
    rig.start(script_base + 8, true);
    rig.run(10);
    EXPECT_EQ(rig.get(SCNTL0) & 0x01, 0x01);
    rig.words(script_base + 0x10, {clear_atn, 0, clear_target, 0, set_ack, 0, clear_ack, 0});
    const uint8_t sbcl_after[] = {0x00, 0x00, 0x40, 0x00};
    for (int k = 0; k < 4; ++k) {
        rig.start(script_base + 0x10 + 8 * k, true);
        rig.run(10);
        EXPECT_EQ(rig.get(DSTAT), 0x88) << k;
        EXPECT_EQ(rig.get(SBCL), sbcl_after[k]) << k;
    }
    EXPECT_EQ(rig.get(SCNTL0) & 0x01, 0x00);
}

TEST(ScsiForms, TargetModeWaitsForAnInitiatorThatNeverComes) {
    struct Case {
        const char* name;
        uint32_t w1;
        uint8_t sstat0;  // 0: still running after a second
        uint8_t dstat;
    };
    const Case cases[] = {
        {"block_move_waits", move_when(data_in, 4), 0, 0},
        {"block_move_without_when_waits_too", 0x01000004, 0, 0},
        {"reselect_times_out", select(0x01), 0x20, 0x80},
        {"disconnect_completes", wait_disconnect, 0, 0x84},
    };
    for (const Case& c : cases) {
        ScriptRig rig;
        rig.set(SCNTL0, 0x01);
        rig.words(script_base, {c.w1, buffer_at, int_always, 1});
        rig.start(script_base);
        rig.run(1'000'000, 10'000);
        EXPECT_EQ(rig.get(SSTAT0), c.sstat0) << c.name;
        if (c.dstat == 0) EXPECT_TRUE(rig.running()) << c.name;
        else EXPECT_EQ(rig.get(DSTAT), c.dstat) << c.name;
    }
}

TEST(ScsiForms, SelectWaitsWhileATargetHoldsTheBus) {
    ScriptRig rig;
    rig.words(script_base, {select_atn(0x01), 0, select_atn(0x01), 0, int_always, 1});
    rig.start(script_base);
    rig.run(1'000'000);
    EXPECT_TRUE(rig.running());
    EXPECT_EQ(rig.get32(DSP), script_base + 16);
    rig.abort();
    EXPECT_EQ(rig.get(DSTAT), 0x90);
}

// WRITE(10) of two blocks, then READ(10) of them back, against an image file.
TEST(DiskImage, WriteThenReadRoundTripsThroughTheFile) {
    TempFolder folder;
    sim::MachineSettings settings;
    settings.disk_image = folder / "disk.img";
    settings.disk_blocks = 64;
    std::vector<uint8_t> pattern(1024);
    for (size_t k = 0; k < pattern.size(); ++k) pattern[k] = uint8_t(k * 7 + 1);
    {
        ScriptRig rig(Path::memory, settings);
        rig.bytes(identify_at, {0x80});
        rig.bytes(cdb_at, {0x2A, 0, 0, 0, 0, 5, 0, 0, 2, 0});  // WRITE(10) block 5, 2 blocks
        rig.bytes(buffer_at, pattern);
        rig.words(script_base, command_script(10, data_out, 1024));
        rig.start(script_base);
        ASSERT_TRUE(rig.run_to_stop());
        expect_clean_end(rig);

        std::ifstream file(settings.disk_image, std::ios::binary);
        std::vector<uint8_t> image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        ASSERT_EQ(image.size(), 64u * 512);
        EXPECT_EQ(std::vector<uint8_t>(image.begin() + 5 * 512, image.begin() + 7 * 512), pattern);
        EXPECT_EQ(image[5 * 512 - 1], 0);
        EXPECT_EQ(image[7 * 512], 0);
    }
    ScriptRig rig(Path::memory, settings);  // a new machine on the same file
    rig.bytes(identify_at, {0x80});
    rig.bytes(cdb_at, {0x28, 0, 0, 0, 0, 5, 0, 0, 2, 0});
    rig.words(script_base, command_script(10, data_in, 1024));
    rig.start(script_base);
    ASSERT_TRUE(rig.run_to_stop());
    expect_clean_end(rig);
    EXPECT_EQ(rig.memory(buffer_at, 1024), pattern);
}

TEST(DiskImage, ABlockOutOfRangeEndsInCheckCondition) {
    ScriptRig rig;
    rig.bytes(identify_at, {0x80});
    rig.bytes(cdb_at, {0x28, 0, 0x7F, 0, 0, 0, 0, 0, 1, 0});
    rig.words(script_base, command_script(10, data_in, 512));
    rig.start(script_base);
    ASSERT_TRUE(rig.run_to_stop());
    // No data phase: the move into DATA IN meets STATUS.
    EXPECT_EQ(rig.get(SSTAT0), 0x80);
    EXPECT_EQ(rig.get(SBCL) & 0x07, status);
}

} // namespace
} // namespace zintu::test
