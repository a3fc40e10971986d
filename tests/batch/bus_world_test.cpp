// Driver-style scripts run by zintu-run against a bus description: each checks the
// bytes that reached the disk images and the exit status.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "asm/assembler.h"
#include "support/temp_folder.h"
#include "support/tool_run.h"

namespace zintu::test {
namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class BusWorld : public ::testing::Test {
protected:
    BusWorld() { std::ofstream("zt00.rst", std::ios::binary) << read_file(std::string(ZINTU_DATA_DIR) + "/zt00.rst"); }

    static ToolRun run(const std::string& args, const std::string& environment = "") {
        return run_tool(environment + " " + ZINTU_RUN_BINARY + " " + args);
    }

    static void write(const std::string& name, const std::string& text) { std::ofstream(name, std::ios::binary) << text; }

    static void assemble_to(const std::string& name, const std::string& source) {
        assembler::Assembly a = assembler::assemble(source);
        ASSERT_TRUE(a.errors.empty()) << a.errors[0].line << ": " << a.errors[0].message;
        write(name, a.listing);
    }

    // The bytes of one block of an image.
    static std::string block_of(const std::string& image, uint64_t lba, size_t block_size = 512) {
        std::string all = read_file(image);
        if (all.size() < (lba + 1) * block_size) return "";
        return all.substr(lba * block_size, block_size);
    }

    // An image of `blocks` blocks whose block b holds the byte b + k at k.
    static void patterned_image(const std::string& name, int blocks) {
        std::string bytes(size_t(blocks) * 512, '\0');
        for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = char(k / 512 * 3 + k % 509);
        write(name, bytes);
    }

    TempFolder folder_;
};

// The first connection of every script: SRTCHA at the table area.
const std::string table_at_0x30000 =
    "MOVE 0x00 TO SRTCHA0\n"
    "MOVE 0x00 TO SRTCHA1\n"
    "MOVE 0x03 TO SRTCHA2\n"
    "MOVE 0x00 TO SRTCHA3\n";

// A driver's read path: phases as they come, data through a table entry whose count and
// address the host brings up to date at each phase mismatch (SAVE DATA POINTERS), the
// disconnect told to the host (INT 0xff01), which resumes the wait for the reselection.
// Then the data go to the disk at ID 1 whole.
const std::string read_sixteen_then_copy =
    "identify = {0xC0}\n"
    "read_cdb = {0x28, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00}\n"
    "write_cdb = {0x2A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00}\n"
    "scsi_status = {0xFF}\n"
    "msg_byte = {0xFF}\n"
    "TABLE t\n"
    "buffer = 8192{0x00}\n"
    "start:\n" + table_at_0x30000 +
    "SELECT ATN 0, reselected\n"
    "MOVE 1, identify, WHEN MSG_OUT\n"
    "MOVE 10, read_cdb, WHEN CMD\n"
    "phase_loop:\n"
    "JUMP take_data, WHEN DATA_IN\n"
    "JUMP take_status, IF STATUS\n"
    "JUMP take_message, IF MSG_IN\n"
    "INT 0xbad0\n"
    "take_data:\n"
    "MOVE FROM buffer, WHEN DATA_IN\n"
    "JUMP phase_loop\n"
    "take_status:\n"
    "MOVE 1, scsi_status, WHEN STATUS\n"
    "JUMP bad, IF NOT 0x00\n"
    "JUMP phase_loop\n"
    "take_message:\n"
    "MOVE 1, msg_byte, WHEN MSG_IN\n"
    "JUMP complete, IF 0x00\n"
    "JUMP saved, IF 0x02\n"
    "JUMP disconnected, IF 0x04\n"
    "INT 0xbad1\n"
    "saved:\n"
    "CLEAR ACK\n"
    "JUMP phase_loop\n"
    "disconnected:\n"
    "CLEAR ACK\n"
    "WAIT DISCONNECT\n"
    "INT 0xff01\n"
    "wait_reselect:\n"
    "WAIT RESELECT bad\n"
    "reselected:\n"
    "MOVE 1, msg_byte, WHEN MSG_IN\n"
    "CLEAR ACK\n"
    "JUMP phase_loop\n"
    "complete:\n"
    "CLEAR ACK\n"
    "WAIT DISCONNECT\n"
    "SELECT ATN 1, bad\n"
    "MOVE 1, identify, WHEN MSG_OUT\n"
    "MOVE 10, write_cdb, WHEN CMD\n"
    "MOVE 8192, buffer, WHEN DATA_OUT\n"
    "MOVE 1, scsi_status, WHEN STATUS\n"
    "JUMP bad, IF NOT 0x00\n"
    "MOVE 1, msg_byte, WHEN MSG_IN\n"
    "CLEAR ACK\n"
    "WAIT DISCONNECT\n"
    "INT 0xff00\n"
    "bad:\n"
    "INT 0xbad2\n";

TEST_F(BusWorld, ADisconnectingReadRunsToCommandCompleteWithHostRulesResumingIt) {
    patterned_image("zero.img", 64);
    write("bus.toml",
          "[[target]]\nid = 0\nimage = \"zero.img\"\ndisconnect = \"both\"\ndisconnect_blocks = 4\n"
          "[[target]]\nid = 1\nimage = \"one.img\"\nblocks = 64\n"
          "[[host]]\non_stop = \"phase-mismatch\"\nat_label = \"take_data\"\n"
          "patch = [ { at = 0x30000, value = \"DBC\" }, { at = 0x30004, value = \"DNAD\" } ]\n"
          "resume = \"phase_loop\"\n");
    assemble_to("READ.LIS", read_sixteen_then_copy);
    ToolRun r = run("READ.LIS --bus bus.toml --on-int 0xff01=resume:wait_reselect --on-int 0xff00=end:success");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(read_file("one.img").substr(0, 16 * 512), read_file("zero.img").substr(0, 16 * 512));
    // Four disconnects, three saved pointers, and the end, in order.
    size_t disconnects = 0, mismatches = 0;
    for (size_t at = 0; (at = r.out.find("rule --on-int 0xff01=resume:wait_reselect", at)) != std::string::npos; ++at)
        ++disconnects;
    for (size_t at = 0; (at = r.out.find("rule bus.toml:10", at)) != std::string::npos; ++at) ++mismatches;
    EXPECT_EQ(disconnects, 4u) << r.out;
    EXPECT_EQ(mismatches, 3u) << r.out;
    EXPECT_TRUE(contains(r.out, "rule --on-int 0xff00=end:success: the run ends in success\n")) << r.out;
}

TEST_F(BusWorld, WithoutHostRulesTheRunEndsAtTheFirstDisconnectAsToday) {
    write("bus.toml", "[[target]]\nid = 0\ndisconnect = \"after-command\"\n[[target]]\nid = 1\n");
    assemble_to("READ.LIS", read_sixteen_then_copy);
    ToolRun r = run("READ.LIS --bus bus.toml --expect-int 0xff01");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(contains(r.out, "DSPS=0x0000ff01\n")) << r.out;
    EXPECT_FALSE(contains(r.out, "rule ")) << r.out;
}

// Two writes outstanding on two targets; the one asked second is due first and comes
// back first.
TEST_F(BusWorld, TwoTargetsWithCommandsOutstandingReselectInTheOtherOrder) {
    write("bus.toml",
          "[[target]]\nid = 0\nimage = \"zero.img\"\nblocks = 16\ndisconnect = \"after-command\"\n"
          "reselect_delay_us = 3000\n"
          "[[target]]\nid = 1\nimage = \"one.img\"\nblocks = 16\ndisconnect = \"after-command\"\n"
          "reselect_delay_us = 100\n");
    assemble_to("TWO.LIS",
                "identify = {0xC0}\n"
                "write_a = {0x2A, 0x00, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x01, 0x00}\n"
                "write_b = {0x2A, 0x00, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x01, 0x00}\n"
                "block_a = 512{0xA5}\n"
                "block_b = 512{0xB6}\n"
                "scsi_status = {0xFF}\n"
                "msg_byte = {0xFF}\n"
                "start:\n"
                "SELECT ATN 0, bad\n"
                "MOVE 1, identify, WHEN MSG_OUT\n"
                "MOVE 10, write_a, WHEN CMD\n"
                "MOVE 1, msg_byte, WHEN MSG_IN\n"
                "JUMP bad, IF NOT 0x04\n"
                "CLEAR ACK\n"
                "WAIT DISCONNECT\n"
                "SELECT ATN 1, bad\n"
                "MOVE 1, identify, WHEN MSG_OUT\n"
                "MOVE 10, write_b, WHEN CMD\n"
                "MOVE 1, msg_byte, WHEN MSG_IN\n"
                "JUMP bad, IF NOT 0x04\n"
                "CLEAR ACK\n"
                "WAIT DISCONNECT\n"
                "wait_reselect:\n"
                "WAIT RESELECT bad\n"
                "JUMP from_zero, IF 0x81\n"
                "JUMP from_one, IF 0x82\n"
                "INT 0xbad4\n"
                "from_zero:\n"
                "MOVE 1, msg_byte, WHEN MSG_IN\n"
                "CLEAR ACK\n"
                "MOVE 512, block_a, WHEN DATA_OUT\n"
                "CALL finish\n"
                "INT 0xff10\n"
                "from_one:\n"
                "MOVE 1, msg_byte, WHEN MSG_IN\n"
                "CLEAR ACK\n"
                "MOVE 512, block_b, WHEN DATA_OUT\n"
                "CALL finish\n"
                "INT 0xff11\n"
                "finish:\n"
                "MOVE 1, scsi_status, WHEN STATUS\n"
                "JUMP bad, IF NOT 0x00\n"
                "MOVE 1, msg_byte, WHEN MSG_IN\n"
                "CLEAR ACK\n"
                "WAIT DISCONNECT\n"
                "RETURN\n"
                "bad:\n"
                "INT 0xbad5\n");
    ToolRun r = run("TWO.LIS --bus bus.toml --on-int 0xff11=resume:wait_reselect --on-int 0xff10=end:success");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(block_of("zero.img", 5), std::string(512, char(0xA5)));
    EXPECT_EQ(block_of("one.img", 7), std::string(512, char(0xB6)));
    EXPECT_LT(r.out.find("DSPS=0x0000ff11"), r.out.find("DSPS=0x0000ff10")) << r.out;
}

TEST_F(BusWorld, ATaggedTargetCompletesTwoCommandsReversed) {
    write("bus.toml",
          "[[target]]\nid = 0\nimage = \"zero.img\"\nblocks = 16\ntagged = true\ntag_order = \"reversed\"\n"
          "disconnect = \"after-command\"\n");
    assemble_to("TAGS.LIS",
                "first_tag = {0xC0, 0x20, 0x01}\n"
                "second_tag = {0xC0, 0x20, 0x02}\n"
                "write_1 = {0x2A, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x01, 0x00}\n"
                "write_2 = {0x2A, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x01, 0x00}\n"
                "block_1 = 512{0x11}\n"
                "block_2 = 512{0x22}\n"
                "scsi_status = {0xFF}\n"
                "msg_byte = {0xFF}\n"
                "start:\n"
                "SELECT ATN 0, bad\n"
                "MOVE 3, first_tag, WHEN MSG_OUT\n"
                "MOVE 10, write_1, WHEN CMD\n"
                "CALL disconnect_expected\n"
                "SELECT ATN 0, bad\n"
                "MOVE 3, second_tag, WHEN MSG_OUT\n"
                "MOVE 10, write_2, WHEN CMD\n"
                "CALL disconnect_expected\n"
                "wait_reselect:\n"
                "WAIT RESELECT bad\n"
                "MOVE 1, msg_byte, WHEN MSG_IN\n"
                "CLEAR ACK\n"
                "MOVE 1, msg_byte, WHEN MSG_IN\n"
                "JUMP bad, IF NOT 0x20\n"
                "CLEAR ACK\n"
                "MOVE 1, msg_byte, WHEN MSG_IN\n"
                "CLEAR ACK\n"
                "JUMP tag_one, IF 0x01\n"
                "JUMP tag_two, IF 0x02\n"
                "INT 0xbad6\n"
                "tag_one:\n"
                "MOVE 512, block_1, WHEN DATA_OUT\n"
                "CALL finish\n"
                "INT 0xff21\n"
                "tag_two:\n"
                "MOVE 512, block_2, WHEN DATA_OUT\n"
                "CALL finish\n"
                "INT 0xff22\n"
                "disconnect_expected:\n"
                "MOVE 1, msg_byte, WHEN MSG_IN\n"
                "JUMP bad, IF NOT 0x04\n"
                "CLEAR ACK\n"
                "WAIT DISCONNECT\n"
                "RETURN\n"
                "finish:\n"
                "MOVE 1, scsi_status, WHEN STATUS\n"
                "JUMP bad, IF NOT 0x00\n"
                "MOVE 1, msg_byte, WHEN MSG_IN\n"
                "CLEAR ACK\n"
                "WAIT DISCONNECT\n"
                "RETURN\n"
                "bad:\n"
                "INT 0xbad7\n");
    ToolRun r = run("TAGS.LIS --bus bus.toml --on-int 0xff22=resume:wait_reselect --on-int 0xff21=end:success");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(block_of("zero.img", 3), std::string(512, char(0x11)));
    EXPECT_EQ(block_of("zero.img", 4), std::string(512, char(0x22)));
    EXPECT_LT(r.out.find("DSPS=0x0000ff22"), r.out.find("DSPS=0x0000ff21")) << r.out;
}

// Negotiation: the script asks for synchronous transfers with offset 8 and sends its
// data with the SXFER the reset file left (offset 0).
const std::string negotiating_write =
    "messages = {0xC0, 0x01, 0x03, 0x01, 0x19, 0x08}\n"
    "reply = 5{0x00}\n"
    "write_cdb = {0x2A, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x01, 0x00}\n"
    "block = 512{0x5D}\n"
    "scsi_status = {0xFF}\n"
    "msg_byte = {0xFF}\n"
    "start:\n"
    "SELECT ATN 0, bad\n"
    "MOVE 6, messages, WHEN MSG_OUT\n"
    "MOVE 1, reply, WHEN MSG_IN\n"
    "JUMP rejected, IF 0x07\n"
    "CLEAR ACK\n"
    "MOVE 4, reply, WHEN MSG_IN\n"
    "CLEAR ACK\n"
    "JUMP command\n"
    "rejected:\n"
    "CLEAR ACK\n"
    "command:\n"
    "MOVE 10, write_cdb, WHEN CMD\n"
    "send_data:\n"
    "MOVE 512, block, WHEN DATA_OUT\n"
    "MOVE 1, scsi_status, WHEN STATUS\n"
    "JUMP bad, IF NOT 0x00\n"
    "MOVE 1, msg_byte, WHEN MSG_IN\n"
    "CLEAR ACK\n"
    "WAIT DISCONNECT\n"
    "INT 0xff00\n"
    "bad:\n"
    "INT 0xbad8\n";

TEST_F(BusWorld, AgreedSdtrWithSxferLeftAsynchronousIsAGrossErrorThatMovesNothing) {
    write("bus.toml", "[[target]]\nid = 0\nimage = \"zero.img\"\nblocks = 16\nsdtr = \"agree\"\n");
    assemble_to("SYNC.LIS", negotiating_write);
    ToolRun r = run("SYNC.LIS --bus bus.toml");
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_TRUE(contains(r.out, "SSTAT0=0x08\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "line 22: MOVE 512, block, WHEN DATA_OUT\n") ||
                contains(r.out, "MOVE 1, scsi_status, WHEN STATUS\n")) << r.out;
    EXPECT_EQ(block_of("zero.img", 2), std::string(512, '\0'));
}

TEST_F(BusWorld, AgreedSdtrWithSxferSetByTheHostMovesTheData) {
    write("bus.toml",
          "[[target]]\nid = 0\nimage = \"zero.img\"\nblocks = 16\nsdtr = \"agree\"\n"
          "[[host]]\non_stop = \"gross-error\"\nwrite = { SXFER = 0x08 }\nresume = \"send_data\"\n"
          "[[host]]\non_int = 0xff00\nend = \"success\"\n");
    assemble_to("SYNC.LIS", negotiating_write);
    ToolRun r = run("SYNC.LIS --bus bus.toml");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(contains(r.out, "rule bus.toml:6")) << r.out;
    EXPECT_EQ(block_of("zero.img", 2), std::string(512, char(0x5D)));
    EXPECT_TRUE(contains(r.out, "\nSXFER  = 0x08;\n")) << r.out;
}

TEST_F(BusWorld, ARejectedSdtrLeavesTheTargetAsynchronous) {
    write("bus.toml", "[[target]]\nid = 0\nimage = \"zero.img\"\nblocks = 16\nsdtr = \"reject\"\n");
    assemble_to("SYNC.LIS", negotiating_write);
    ToolRun r = run("SYNC.LIS --bus bus.toml --expect-int 0xff00");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(block_of("zero.img", 2), std::string(512, char(0x5D)));
}

// The initiator's MESSAGE REJECT: the target goes on without disconnecting.
TEST_F(BusWorld, TheScriptRejectingDisconnectKeepsTheTargetConnected) {
    write("bus.toml", "[[target]]\nid = 0\nimage = \"zero.img\"\nblocks = 16\ndisconnect = \"after-command\"\n");
    assemble_to("REJECT.LIS",
                "identify = {0xC0}\n"
                "reject = {0x07}\n"
                "write_cdb = {0x2A, 0x00, 0x00, 0x00, 0x00, 0x09, 0x00, 0x00, 0x01, 0x00}\n"
                "block = 512{0x3C}\n"
                "scsi_status = {0xFF}\n"
                "msg_byte = {0xFF}\n"
                "start:\n"
                "SELECT ATN 0, bad\n"
                "MOVE 1, identify, WHEN MSG_OUT\n"
                "MOVE 10, write_cdb, WHEN CMD\n"
                "MOVE 1, msg_byte, WHEN MSG_IN\n"
                "JUMP bad, IF NOT 0x04\n"
                "SET ATN\n"
                "CLEAR ACK\n"
                "MOVE 1, reject, WHEN MSG_OUT\n"
                "MOVE 512, block, WHEN DATA_OUT\n"
                "MOVE 1, scsi_status, WHEN STATUS\n"
                "JUMP bad, IF NOT 0x00\n"
                "MOVE 1, msg_byte, WHEN MSG_IN\n"
                "CLEAR ACK\n"
                "WAIT DISCONNECT\n"
                "INT 0xff00\n"
                "bad:\n"
                "INT 0xbad9\n");
    ToolRun r = run("REJECT.LIS --bus bus.toml --expect-int 0xff00");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(block_of("zero.img", 9), std::string(512, char(0x3C)));
}

TEST_F(BusWorld, BusyTwiceThenTheCommandGoesThrough) {
    write("bus.toml",
          "[[target]]\nid = 0\nimage = \"zero.img\"\nblocks = 16\n"
          "[[target.fault]]\nkind = \"busy\"\ntimes = 2\n");
    assemble_to("BUSY.LIS",
                "identify = {0x80}\n"
                "write_cdb = {0x2A, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x01, 0x00}\n"
                "block = 512{0x77}\n"
                "scsi_status = {0xFF}\n"
                "msg_byte = {0xFF}\n"
                "start:\n"
                "SELECT ATN 0, bad\n"
                "MOVE 1, identify, WHEN MSG_OUT\n"
                "MOVE 10, write_cdb, WHEN CMD\n"
                "JUMP got_status, WHEN STATUS\n"
                "MOVE 512, block, WHEN DATA_OUT\n"
                "got_status:\n"
                "MOVE 1, scsi_status, WHEN STATUS\n"
                "JUMP busy, IF 0x08\n"
                "JUMP bad, IF NOT 0x00\n"
                "MOVE 1, msg_byte, WHEN MSG_IN\n"
                "CLEAR ACK\n"
                "WAIT DISCONNECT\n"
                "INT 0xff00\n"
                "busy:\n"
                "MOVE 1, msg_byte, WHEN MSG_IN\n"
                "CLEAR ACK\n"
                "WAIT DISCONNECT\n"
                "INT 0xff08\n"
                "bad:\n"
                "INT 0xbada\n");
    ToolRun r = run("BUSY.LIS --bus bus.toml --on-int 0xff08=resume:start --expect-int 0xff00");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(block_of("zero.img", 1), std::string(512, char(0x77)));
    size_t busy_stops = 0;
    for (size_t at = 0; (at = r.out.find("rule --on-int 0xff08=resume:start", at)) != std::string::npos; ++at)
        ++busy_stops;
    EXPECT_EQ(busy_stops, 2u) << r.out;
}

TEST_F(BusWorld, CheckConditionThenRequestSenseGivesTheSenseBytes) {
    write("bus.toml",
          "[[target]]\nid = 0\nimage = \"zero.img\"\nblocks = 32\n"
          "[[target.fault]]\nkind = \"medium-error\"\nlba = [10, 12]\n");
    assemble_to("SENSE.LIS",
                "identify = {0x80}\n"
                "read_cdb = {0x28, 0x00, 0x00, 0x00, 0x00, 0x0B, 0x00, 0x00, 0x01, 0x00}\n"
                "sense_cdb = {0x03, 0x00, 0x00, 0x00, 0x12, 0x00}\n"
                "write_cdb = {0x2A, 0x00, 0x00, 0x00, 0x00, 0x14, 0x00, 0x00, 0x01, 0x00}\n"
                "sense = 512{0x00}\n"
                "scsi_status = {0xFF}\n"
                "msg_byte = {0xFF}\n"
                "start:\n"
                "SELECT ATN 0, bad\n"
                "MOVE 1, identify, WHEN MSG_OUT\n"
                "MOVE 10, read_cdb, WHEN CMD\n"
                "MOVE 1, scsi_status, WHEN STATUS\n"
                "JUMP bad, IF NOT 0x02\n"
                "CALL complete\n"
                "SELECT ATN 0, bad\n"
                "MOVE 1, identify, WHEN MSG_OUT\n"
                "MOVE 6, sense_cdb, WHEN CMD\n"
                "MOVE 18, sense, WHEN DATA_IN\n"
                "MOVE 1, scsi_status, WHEN STATUS\n"
                "JUMP bad, IF NOT 0x00\n"
                "CALL complete\n"
                "SELECT ATN 0, bad\n"
                "MOVE 1, identify, WHEN MSG_OUT\n"
                "MOVE 10, write_cdb, WHEN CMD\n"
                "MOVE 512, sense, WHEN DATA_OUT\n"
                "MOVE 1, scsi_status, WHEN STATUS\n"
                "JUMP bad, IF NOT 0x00\n"
                "CALL complete\n"
                "INT 0xff00\n"
                "complete:\n"
                "MOVE 1, msg_byte, WHEN MSG_IN\n"
                "CLEAR ACK\n"
                "WAIT DISCONNECT\n"
                "RETURN\n"
                "bad:\n"
                "INT 0xbadb\n");
    ToolRun r = run("SENSE.LIS --bus bus.toml --expect-int 0xff00");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    std::string sense = block_of("zero.img", 20).substr(0, 18);
    EXPECT_EQ(sense, std::string("\x70\0\x03\0\0\0\0\x0a\0\0\0\0\x11\0\0\0\0\0", 18));
}

// Each fault a bus description can schedule that stops the chip, with its SSTAT0 bit.
struct FaultRun {
    const char* name;
    const char* fault;       // the [[target.fault]] keys
    const char* registers;   // a register file's lines, applied before the start
    const char* sstat0;
    const char* dbc;         // what the move had left, when the stop is inside it
};

class ScheduledFault : public BusWorld, public ::testing::WithParamInterface<FaultRun> {};

TEST_P(ScheduledFault, StopsTheScriptWithItsBit) {
    const FaultRun& c = GetParam();
    write("bus.toml", std::string("[[target]]\nid = 0\nblocks = 16\n[[target.fault]]\n") + c.fault);
    write("regs.txt", c.registers);
    assemble_to("FAULT.LIS",
                "identify = {0x80}\n"
                "read_cdb = {0x28, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x01, 0x00}\n"
                "block = 512{0x00}\n"
                "scsi_status = {0xFF}\n"
                "msg_byte = {0xFF}\n"
                "start:\n"
                "SELECT ATN 0, bad\n"
                "MOVE 1, identify, WHEN MSG_OUT\n"
                "MOVE 10, read_cdb, WHEN CMD\n"
                "MOVE 512, block, WHEN DATA_IN\n"
                "MOVE 1, scsi_status, WHEN STATUS\n"
                "MOVE 1, msg_byte, WHEN MSG_IN\n"
                "CLEAR ACK\n"
                "WAIT DISCONNECT\n"
                "INT 0xff00\n"
                "bad:\n"
                "INT 0xbadc\n");
    ToolRun r = run("FAULT.LIS --bus bus.toml --registers regs.txt");
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_TRUE(contains(r.out, "SCSI Interrupt received\n")) << r.out;
    EXPECT_TRUE(contains(r.out, std::string("SSTAT0=") + c.sstat0 + "\n")) << r.out;
    if (*c.dbc != '\0') {
        EXPECT_TRUE(contains(r.out, std::string("\nDBC    = ") + c.dbc + ";\n")) << r.out;
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, ScheduledFault, ::testing::Values(
    FaultRun{"NoAnswerIsASelectionTimeout", "kind = \"no-answer\"\n", "", "0x20", ""},
    FaultRun{"ParityHaltsAtOnce", "kind = \"parity\"\nphase = \"DATA_IN\"\n", "", "0x01", "0x0001ff"},
    FaultRun{"ParityWithHaltDisabledHaltsAtTheEndOfTheMove", "kind = \"parity\"\nphase = \"DATA_IN\"\n",
             "SXFER = 0x80;\n", "0x01", "0x000000"},
    FaultRun{"DisconnectIsUnexpected", "kind = \"disconnect\"\nphase = \"DATA_IN\"\n", "", "0x04", "0x000200"},
    FaultRun{"BusResetByTheTarget", "kind = \"bus-reset\"\n", "", "0x02", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A reselection that comes as the script selects another target wins the bus: the
// SELECT goes to its alternative address with SFBR telling who came back.
const std::string losing_select =
    "identify = {0xC0}\n"
    "write_cdb = {0x2A, 0x00, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x01, 0x00}\n"
    "block = 512{0x4B}\n"
    "scsi_status = {0xFF}\n"
    "msg_byte = {0xFF}\n"
    "start:\n"
    "SELECT ATN 0, bad\n"
    "MOVE 1, identify, WHEN MSG_OUT\n"
    "MOVE 10, write_cdb, WHEN CMD\n"
    "MOVE 1, msg_byte, WHEN MSG_IN\n"
    "JUMP bad, IF NOT 0x04\n"
    "CLEAR ACK\n"
    "WAIT DISCONNECT\n"
    "SELECT ATN 1, lost\n"
    "INT 0xbadd\n"
    "lost:\n"
    "INT 0xff0a\n"
    "MOVE 1, msg_byte, WHEN MSG_IN\n"
    "CLEAR ACK\n"
    "MOVE 512, block, WHEN DATA_OUT\n"
    "MOVE 1, scsi_status, WHEN STATUS\n"
    "JUMP bad, IF NOT 0x00\n"
    "MOVE 1, msg_byte, WHEN MSG_IN\n"
    "CLEAR ACK\n"
    "WAIT DISCONNECT\n"
    "INT 0xff00\n"
    "bad:\n"
    "INT 0xbade\n";

TEST_F(BusWorld, ASelectThatLosesToAReselectionTakesItsAlternativeAddress) {
    write("bus.toml",
          "[[target]]\nid = 0\nimage = \"zero.img\"\nblocks = 16\ndisconnect = \"after-command\"\n"
          "reselect_delay_us = 0\n[[target]]\nid = 1\n");
    assemble_to("LOST.LIS", losing_select);
    ToolRun at_lost = run("LOST.LIS --bus bus.toml --expect-int 0xff0a");
    EXPECT_EQ(at_lost.status, 0) << at_lost.out << at_lost.err;
    EXPECT_TRUE(contains(at_lost.out, "\nSFBR   = 0x81;\n")) << at_lost.out;
    EXPECT_TRUE(contains(at_lost.out, "\nISTAT  = 0x08;\n")) << at_lost.out;

    ToolRun whole = run("LOST.LIS --bus bus.toml --on-int 0xff0a=resume:dsp --on-int 0xff00=end:success");
    EXPECT_EQ(whole.status, 0) << whole.out << whole.err;
    EXPECT_EQ(block_of("zero.img", 6), std::string(512, char(0x4B)));
}

// A target coming back while the script does something else: with SCNTL1 bit 5 the
// chip answers and stops with SSTAT0 0x10; without it nobody answers.
TEST_F(BusWorld, AReselectionOutsideTheWaitStopsWithSelectedWhenEnabled) {
    write("bus.toml", "[[target]]\nid = 0\nblocks = 16\ndisconnect = \"after-command\"\n");
    assemble_to("BUSYLOOP.LIS",
                "identify = {0xC0}\n"
                "read_cdb = {0x28, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00}\n"
                "msg_byte = {0xFF}\n"
                "start:\n"
                "SELECT ATN 0, bad\n"
                "MOVE 1, identify, WHEN MSG_OUT\n"
                "MOVE 10, read_cdb, WHEN CMD\n"
                "MOVE 1, msg_byte, WHEN MSG_IN\n"
                "CLEAR ACK\n"
                "WAIT DISCONNECT\n"
                "spin:\n"
                "JUMP spin\n"
                "bad:\n"
                "INT 0xbadf\n");
    write("enable.txt", "SCNTL1 = 0x20;\n");
    ToolRun enabled = run("BUSYLOOP.LIS --bus bus.toml --registers enable.txt");
    EXPECT_EQ(enabled.status, 1) << enabled.out << enabled.err;
    EXPECT_TRUE(contains(enabled.out, "SSTAT0=0x10\n")) << enabled.out;
    EXPECT_TRUE(contains(enabled.out, "\nSFBR   = 0x81;\n")) << enabled.out;

    ToolRun disabled = run("BUSYLOOP.LIS --bus bus.toml --max-instructions 100000");
    EXPECT_EQ(disabled.status, 124) << disabled.out << disabled.err;
}

TEST_F(BusWorld, ABadBusFileEndsTheRunWithStatusThreeBeforeItStarts) {
    write("bus.toml", "[[target]]\nid = 0\ndisconnect = \"sometimes\"\n");
    write("never.img", "");
    ToolRun r = run("NONE.LIS --bus bus.toml");
    EXPECT_EQ(r.status, 3) << r.out << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(contains(r.err, "zintu-run: bus.toml:3: target.disconnect must be one of \"never\", \"after-command\", "
                                "\"during-data\", \"both\" (not \"sometimes\")\n"))
        << r.err;
}

TEST_F(BusWorld, AWriteToTheTargetAtItsIdReachesItsImage) {
    write("bus.toml", "[[target]]\nid = 3\nimage = \"three.img\"\nblocks = 8\n");
    assemble_to("WRITE.LIS",
                "identify = {0x80}\n"
                "cdb = {0x2A, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x01, 0x00}\n"
                "block = 512{0x5A}\n"
                "status_byte = {0xFF}\n"
                "message = {0xFF}\n"
                "start:\n"
                "SELECT ATN 3, start\n"
                "MOVE 1, identify, WHEN MSG_OUT\n"
                "MOVE 10, cdb, WHEN CMD\n"
                "MOVE 512, block, WHEN DATA_OUT\n"
                "MOVE 1, status_byte, WHEN STATUS\n"
                "JUMP bad, IF NOT 0x00\n"
                "MOVE 1, message, WHEN MSG_IN\n"
                "CLEAR ACK\n"
                "WAIT DISCONNECT\n"
                "INT 0xff00\n"
                "bad:\n"
                "INT 0xbad\n");
    ToolRun r = run("WRITE.LIS --bus bus.toml --expect-int 0xff00");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(block_of("three.img", 2), std::string(512, 'Z'));
    EXPECT_EQ(block_of("three.img", 1), std::string(512, '\0'));
}


// The trace: every bus event with its simulated time, faults and host rules among them.
TEST_F(BusWorld, TheTraceTellsEachBusEventWithItsTime) {
    write("bus.toml",
          "[[target]]\nid = 0\nimage = \"zero.img\"\nblocks = 16\ndisconnect = \"after-command\"\n"
          "reselect_delay_us = 0\n[[target.fault]]\nkind = \"busy\"\n[[target]]\nid = 1\n");
    assemble_to("LOST.LIS",
                "identify = {0xC0}\n"
                "write_cdb = {0x2A, 0x00, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x01, 0x00}\n"
                "block = 512{0x4B}\n"
                "msg_byte = {0xFF}\n"
                "start:\n"
                "SELECT ATN 0, bad\n"
                "MOVE 1, identify, WHEN MSG_OUT\n"
                "MOVE 10, write_cdb, WHEN CMD\n"
                "MOVE 1, msg_byte, WHEN STATUS\n"
                "MOVE 1, msg_byte, WHEN MSG_IN\n"
                "CLEAR ACK\n"
                "WAIT DISCONNECT\n"
                "INT 0xff08\n"
                "again:\n"
                "SELECT ATN 0, bad\n"
                "MOVE 1, identify, WHEN MSG_OUT\n"
                "MOVE 10, write_cdb, WHEN CMD\n"
                "MOVE 1, msg_byte, WHEN MSG_IN\n"
                "CLEAR ACK\n"
                "WAIT DISCONNECT\n"
                "SELECT ATN 1, lost\n"
                "bad:\n"
                "INT 0xbad0\n"
                "lost:\n"
                "INT 0xff0a\n");
    ToolRun r = run("LOST.LIS --bus bus.toml --on-int 0xff08=resume:again --expect-int 0xff0a", "ZINTU_TRACE=trace.txt");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    std::string trace = read_file("trace.txt");
    for (const char* event : {" arbitration: ID 7\n", " selection: ID 7 selects ID 0 with ATN\n",
                              " phase MSG_OUT (ID 0)\n",
                              " message out to ID 0: IDENTIFY LUN 0 (disconnect allowed)\n",
                              " CMD to ID 0: 10 bytes: 2a 00 00 00 00 06 00 00 01 00\n", " fault on ID 0: busy\n",
                              " STATUS from ID 0: 1 byte: 08\n", " message in from ID 0: COMMAND COMPLETE\n",
                              " bus free\n", " host: stop 1, rule --on-int 0xff08=resume:again: resumed at 0x",
                              " message in from ID 0: DISCONNECT\n", " disconnect: ID 0\n",
                              " arbitration: ID 0\n", " reselection: ID 0 reselects ID 7\n"})
        EXPECT_TRUE(contains(trace, event)) << event << "\n" << trace;
    // The times only grow.
    uint64_t last = 0;
    for (size_t at = 0; (at = trace.find(" t=", at)) != std::string::npos; ++at) {
        uint64_t t = std::stoull(trace.substr(at + 3));
        EXPECT_GE(t, last) << trace.substr(at, 80);
        last = t;
    }
    EXPECT_GT(last, 0u);
}

} // namespace
} // namespace zintu::test
