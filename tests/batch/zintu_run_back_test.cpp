// zintu-run --back N: the machine N instructions before the end, beside the end itself.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "batch/zintu_run_fixture.h"

namespace zintu::test {
namespace {

// Runs zintu-run on an assembled SCSI write and compares the report of the end with the report of
// an earlier state. The tests share this one script of 13 instructions, which writes one 512-byte
// block of 0x5A to block 7 of the disk and ends in INT 1. Each test assembles it anew through the
// fixture, and every count given to --back is measured against those 13, so adding or removing an
// instruction here shifts the states the tests expect.
constexpr const char* write_script =
    "identify_msg = {0x80}\n"
    "write_cdb = {0x2A, 0x00, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x01, 0x00}\n"
    "scsi_status = {0xFF}\n"
    "message_in = {0xFF}\n"
    "TABLE disk_table\n"
    "disk_select = ID{0x00, 0x01, 0x00, 0x00}, \\\n"
    "block_data = 512{0x5A}\n"
    "start:\n"
    "MOVE 0x00 TO SRTCHA0\n"
    "MOVE 0x00 TO SRTCHA1\n"
    "MOVE 0x03 TO SRTCHA2\n"
    "MOVE 0x00 TO SRTCHA3\n"
    "SELECT ATN FROM disk_select, REL(start)\n"
    "MOVE 1, identify_msg, WHEN MSG_OUT\n"
    "MOVE 10, write_cdb, WHEN CMD\n"
    "MOVE FROM block_data, WHEN DATA_OUT\n"
    "MOVE 1, scsi_status, WHEN STATUS\n"
    "MOVE 1, message_in, WHEN MSG_IN\n"
    "CLEAR ACK\n"
    "WAIT DISCONNECT\n"
    "INT 1\n";

TEST_F(ZintuRun, BackReportsTheMachineThatManyInstructionsBeforeTheEnd) {
    assemble_to("W.LIS", write_script);
    ToolRun plain = run("W.LIS --expect-int 1");
    ToolRun r = run("W.LIS --expect-int 1 --back 4");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // rfind from position 0 can match only at index 0, which makes it a prefix test. It has to
    // hold before the next line cuts off plain.out by its length.
    ASSERT_EQ(r.out.rfind(plain.out, 0), 0u) << "the report of the end comes first, as without --back\n" << r.out;
    std::string earlier = r.out.substr(plain.out.size());
    // INT 1, WAIT DISCONNECT, CLEAR ACK and the message byte are not run yet: the disk
    // offers COMMAND COMPLETE, the status byte is in.
    EXPECT_TRUE(contains(earlier, "\n4 instructions before the end:\nDSP=0x")) << earlier;
    EXPECT_TRUE(contains(earlier, ": MOVE 1, message_in, WHEN MSG_IN\nbus: MSG IN PHASE\n")) << earlier;
    // MOVE 0x03 TO SRTCHA2 sets byte 2 of the register, hence 0x00030000.
    EXPECT_TRUE(contains(earlier, "\nSRTCHA = 0x00030000;\n")) << earlier;
    EXPECT_TRUE(contains(earlier, "\nDSTAT  = 0x80;\n")) << "no stop pending there" << earlier;

    ToolRun json = run("W.LIS --back 1 --report json");
    EXPECT_TRUE(contains(json.out, "\"back\": {\n    \"instructions\": 1,\n    \"kept\": true,")) << json.out;
    // One instruction back, WAIT DISCONNECT is already done: the bus is free and only INT 1 is
    // left.
    EXPECT_TRUE(contains(json.out, "\"dsp_text\": \"INT 1\",\n    \"phase\": \"SCSI BUS FREE\"")) << json.out;
}

TEST_F(ZintuRun, BackFurtherThanTheRunSaysNoEarlierStateIsKept) {
    assemble_to("W.LIS", write_script);
    ToolRun r = run("W.LIS --back 1000");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // The run has 13 instructions, so 1000 back lies before its start. That is reported, but the
    // run still passes.
    EXPECT_TRUE(contains(r.out, "\n1000 instructions before the end:\nNo earlier state kept\n")) << r.out;
    EXPECT_EQ(run("W.LIS --back 0").status, 2) << "a count of at least 1";
    EXPECT_EQ(run("W.LIS --back x").status, 2);
}

// A report option changes no file: the image holds what the run wrote, also for the
// next script of a suite, however far back the report looks.
TEST_F(ZintuRun, BackLeavesTheDiskImageAsTheRunLeftIt) {
    assemble_to("W.LIS", write_script);
    assemble_to("X.LIS", std::string(write_script) + "; expect: bytes block_data=5a5a\n");
    const std::string written(512, '\x5A');
    // Counted from INT 1, 6 goes back to before the data is sent, 8 to before the identify message
    // and 12 to just after the first MOVE.
    for (const char* back : {"6", "8", "12"}) {
        // A left-over image would already hold 0x5A and hide a write that was rolled back.
        std::remove("disk.img");
        ToolRun r = run(std::string("W.LIS --expect-int 1 --back ") + back, "ZINTU_DISK_IMAGE=disk.img");
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_TRUE(contains(r.out, std::string("\n") + back + " instructions before the end:\nDSP=0x")) << r.out;
        std::string image = read_file("disk.img");
        // Block 7 is the eighth block, bytes 3584 to 4095, so the file must hold at least 4096
        // bytes before substr reads there.
        ASSERT_GE(image.size(), 8u * 512) << back;
        EXPECT_EQ(image.substr(7 * 512, 512), written) << "--back " << back << " rolled the image back";
    }
    std::remove("disk.img");
    ToolRun suite = run("W.LIS X.LIS --back 12", "ZINTU_DISK_IMAGE=disk.img");
    EXPECT_EQ(suite.status, 0) << suite.out << suite.err;
    EXPECT_EQ(read_file("disk.img").substr(7 * 512, 512), written);
}

} // namespace
} // namespace zintu::test
