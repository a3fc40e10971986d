// Driver-style scripts run by zintu-run against a bus description: each checks the
// bytes that reached the disk images and the exit status.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "batch/zintu_run_fixture.h"

namespace zintu::test {
namespace {

// Builds a small SCSI world out of files and runs zintu-run on it: a test writes a bus
// description, assembles a script into a listing, runs the listing against the bus, then checks
// exit status, report and image bytes. Files are the link between test and tool, so a second run
// in the same test can use the same bus.toml, listing and images again. The shared script
// fragments expect the script around them to define names such as identify, scsi_status, msg_byte
// and bad. Host rules, from the bus file or --on-int, play the driver that restarts a stopped
// script.
class BusWorld : public ZintuRun {
protected:
    // The stream is a temporary, so it is flushed and closed at the end of the statement and the
    // tool finds the whole text when it starts. Binary mode keeps image bytes and newlines as they
    // are. An existing file of that name is replaced, not appended to.
    static void write(const std::string& name, const std::string& text) { std::ofstream(name, std::ios::binary) << text; }

    // The bus written to bus.toml, the script assembled to `listing`, and zintu-run on
    // that listing against that bus with the other arguments.
    static ToolRun run_on_bus(const std::string& bus, const std::string& listing, const std::string& source,
                              const std::string& arguments = "", const std::string& environment = "") {
        // Both input files must exist before the tool starts. Another call in the same test would
        // replace bus.toml, so a test that wants the same bus twice calls run directly the second
        // time.
        write("bus.toml", bus);
        assemble_to(listing, source);
        // The listing comes first on the command line, then the bus, then the test's own options;
        // the separating space is added only when there are options.
        return run(listing + " --bus bus.toml" + (arguments.empty() ? "" : " " + arguments), environment);
    }

    // The bytes of one block of an image.
    static std::string block_of(const std::string& image, uint64_t lba, size_t block_size = 512) {
        std::string all = read_file(image);
        // An image too short to hold the block gives an empty string, which never equals a
        // 512-byte block, so the comparison fails cleanly where substr could throw. Block 5, for
        // example, needs 6 * 512 = 3072 bytes and starts at offset 2560.
        if (all.size() < (lba + 1) * block_size) return "";
        return all.substr(lba * block_size, block_size);
    }

    // A block of 512 bytes, every one of them this byte.
    static std::string filled_block(uint8_t byte) { return std::string(512, char(byte)); }

    // An image of `blocks` blocks whose block b holds the byte b + k at k.
    static void patterned_image(const std::string& name, int blocks) {
        std::string bytes(size_t(blocks) * 512, '\0');
        // The byte at offset k of the image is k / 512 * 3 + k % 509, cut to eight bits. As 509
        // does not divide 512, the run of values shifts by 3 from block to block, and the block
        // number adds 3 more: blocks 0, 1 and 2 begin with 0, 6 and 12. A block that is skipped,
        // repeated or swapped in a copy therefore shows up in the comparison.
        for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = char(k / 512 * 3 + k % 509);
        write(name, bytes);
    }
};

// ---- the pieces the scripts share ----

constexpr int read_10 = 0x28;
constexpr int write_10 = 0x2A;

// A READ(10) or WRITE(10) command block named `name`, for a block address and a count
// below 256.
std::string cdb10(const std::string& name, int opcode, int lba, int blocks) {
    // The formatted text takes 60 characters and a terminator when all values fit two hex digits.
    char bytes[80];
    // The block address goes into byte 5 and the count into byte 8, the low bytes of two
    // big-endian fields whose higher bytes stay zero; this is why both must be below 256. A write
    // to block 6 of one block gives 2A 00 00 00 00 06 00 00 01 00.
    std::snprintf(bytes, sizeof bytes, "{0x%02X, 0x00, 0x00, 0x00, 0x00, 0x%02X, 0x00, 0x00, 0x%02X, 0x00}", opcode,
                  lba, blocks);
    return name + " = " + bytes + "\n";
}

// Where the status and the messages coming in land.
const std::string status_and_message_bytes = "scsi_status = {0xFF}\nmsg_byte = {0xFF}\n";

// Selection with IDENTIFY (the byte `identify`), then the command block `cdb`.
std::string select_and_command(int id, const std::string& cdb, int cdb_length = 10,
                               const std::string& alternative = "bad") {
    // The alternative is the label SELECT goes to when a reselection wins the bus. With the
    // default, such a loss ends at the script's bad label, so only scripts that expect one name
    // another label. The length must be that of the command block: 10 for READ(10) and WRITE(10),
    // 6 for REQUEST SENSE.
    return "SELECT ATN " + std::to_string(id) + ", " + alternative + "\n"
           "MOVE 1, identify, WHEN MSG_OUT\n"
           "MOVE " + std::to_string(cdb_length) + ", " + cdb + ", WHEN CMD\n";
}

// The last message of a connection taken, and the bus free that follows it.
const std::string message_then_bus_free =
    "MOVE 1, msg_byte, WHEN MSG_IN\n"
    "CLEAR ACK\n"
    "WAIT DISCONNECT\n";

// GOOD status, then the end of the connection.
const std::string good_status_then_bus_free =
    "MOVE 1, scsi_status, WHEN STATUS\n"
    "JUMP bad, IF NOT 0x00\n" + message_then_bus_free;

// The target's DISCONNECT message, and the bus free that follows it.
const std::string disconnect_then_bus_free =
    "MOVE 1, msg_byte, WHEN MSG_IN\n"
    "JUMP bad, IF NOT 0x04\n"
    "CLEAR ACK\n"
    "WAIT DISCONNECT\n";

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
    "identify = {0xC0}\n" + cdb10("read_cdb", read_10, 0, 16) + cdb10("write_cdb", write_10, 0, 16) +
    status_and_message_bytes +
    "TABLE t\n"
    "buffer = 8192{0x00}\n"
    "start:\n" + table_at_0x30000 + select_and_command(0, "read_cdb", 10, "reselected") +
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
    "WAIT DISCONNECT\n" + select_and_command(1, "write_cdb") +
    "MOVE 8192, buffer, WHEN DATA_OUT\n" + good_status_then_bus_free +
    "INT 0xff00\n"
    "bad:\n"
    "INT 0xbad2\n";

TEST_F(BusWorld, ADisconnectingReadRunsToCommandCompleteWithHostRulesResumingIt) {
    // The source has distinct data in each block, so a data pointer restored wrongly after a
    // disconnect would leave the copy different from the original.
    patterned_image("zero.img", 64);
    // The target leaves the bus once after the command and again after blocks 4, 8 and 12 of the
    // 16. Each of the last three breaks off the 8192-byte table move; the first leaves 8192 - 2048
    // = 6144 bytes to go. The host rule then stores the remaining count at 0x30000 and the next
    // address at 0x30004, so the move picks up where it stopped. These addresses must agree with
    // the table address the script loads into SRTCHA.
    ToolRun r = run_on_bus("[[target]]\nid = 0\nimage = \"zero.img\"\ndisconnect = \"both\"\ndisconnect_blocks = 4\n"
                           "[[target]]\nid = 1\nimage = \"one.img\"\nblocks = 64\n"
                           "[[host]]\non_stop = \"phase-mismatch\"\nat_label = \"take_data\"\n"
                           "patch = [ { at = 0x30000, value = \"DBC\" }, { at = 0x30004, value = \"DNAD\" } ]\n"
                           "resume = \"phase_loop\"\n",
                           "READ.LIS", read_sixteen_then_copy,
                           "--on-int 0xff01=resume:wait_reselect --on-int 0xff00=end:success");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // Only the 16 blocks the script copies are compared; both images have 64.
    EXPECT_EQ(read_file("one.img").substr(0, 16 * 512), read_file("zero.img").substr(0, 16 * 512));
    // Four disconnects, three saved pointers, and the end, in order.
    EXPECT_EQ(count_of(r.out, "rule --on-int 0xff01=resume:wait_reselect"), 4u) << r.out;
    // The host rule is named by the line of its [[host]] header, the tenth of the bus text, so
    // adding or removing a line above it changes this string. There are three mismatches but four
    // disconnects, because the one after the command comes before any data.
    EXPECT_EQ(count_of(r.out, "rule bus.toml:10"), 3u) << r.out;
    EXPECT_TRUE(contains(r.out, "rule --on-int 0xff00=end:success: the run ends in success\n")) << r.out;
}

TEST_F(BusWorld, WithoutHostRulesTheRunEndsAtTheFirstDisconnectAsToday) {
    // The script is the same as in the resumed read, but nothing here answers its INT 0xff01, so
    // the run stops there. --expect-int turns that stop into exit status 0.
    ToolRun r = run_on_bus("[[target]]\nid = 0\ndisconnect = \"after-command\"\n[[target]]\nid = 1\n",
                           "READ.LIS", read_sixteen_then_copy, "--expect-int 0xff01");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(contains(r.out, "DSPS=0x0000ff01\n")) << r.out;
    // Reports of applied host rules contain this word, so its absence shows that nothing resumed
    // the script.
    EXPECT_FALSE(contains(r.out, "rule ")) << r.out;
}

// Two writes outstanding on two targets; the one asked second is due first and comes
// back first.
TEST_F(BusWorld, TwoTargetsWithCommandsOutstandingReselectInTheOtherOrder) {
    // Target 0 waits 3000 us before it comes back and target 1 only 100 us, so target 1 is first
    // although it was asked last. The script tells them apart by the ID bits after WAIT RESELECT:
    // 0x81 is the chip's ID 7 with ID 0, 0x82 is ID 7 with ID 1. INT 0xff11 resumes the wait for
    // the slower target, and INT 0xff10 ends the run, so the opposite order would end it before
    // target 1 had its data.
    ToolRun r = run_on_bus("[[target]]\nid = 0\nimage = \"zero.img\"\nblocks = 16\ndisconnect = \"after-command\"\n"
                           "reselect_delay_us = 3000\n"
                           "[[target]]\nid = 1\nimage = \"one.img\"\nblocks = 16\ndisconnect = \"after-command\"\n"
                           "reselect_delay_us = 100\n",
                           "TWO.LIS",
                           "identify = {0xC0}\n" + cdb10("write_a", write_10, 5, 1) + cdb10("write_b", write_10, 7, 1) +
                           "block_a = 512{0xA5}\n"
                           "block_b = 512{0xB6}\n" + status_and_message_bytes +
                           "start:\n" + select_and_command(0, "write_a") + disconnect_then_bus_free +
                           select_and_command(1, "write_b") + disconnect_then_bus_free +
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
                           "finish:\n" + good_status_then_bus_free +
                           "RETURN\n"
                           "bad:\n"
                           "INT 0xbad5\n",
                           "--on-int 0xff11=resume:wait_reselect --on-int 0xff10=end:success");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // The two commands use different fill bytes and different block addresses, so data sent to the
    // wrong target cannot pass.
    EXPECT_EQ(block_of("zero.img", 5), filled_block(0xA5));
    EXPECT_EQ(block_of("one.img", 7), filled_block(0xB6));
    // The position of each stop in the output gives the order. If the first marker were missing,
    // find would return npos, the largest value, and the comparison would fail too.
    EXPECT_LT(r.out.find("DSPS=0x0000ff11"), r.out.find("DSPS=0x0000ff10")) << r.out;
}

TEST_F(BusWorld, ATaggedTargetCompletesTwoCommandsReversed) {
    // Both commands go to one target, so the reselecting ID cannot tell them apart and the script
    // has to read the tag. Each command is sent with IDENTIFY, the simple queue tag message 0x20
    // and its tag number. On reselection the same three bytes come back one at a time, each
    // acknowledged with CLEAR ACK, and the jumps test the last one. With the reversed order tag 2
    // finishes first, so INT 0xff22 resumes the wait and INT 0xff21 ends the run.
    ToolRun r = run_on_bus("[[target]]\nid = 0\nimage = \"zero.img\"\nblocks = 16\ntagged = true\n"
                           "tag_order = \"reversed\"\ndisconnect = \"after-command\"\n",
                           "TAGS.LIS",
                           "first_tag = {0xC0, 0x20, 0x01}\n"
                           "second_tag = {0xC0, 0x20, 0x02}\n" + cdb10("write_1", write_10, 3, 1) +
                           cdb10("write_2", write_10, 4, 1) +
                           "block_1 = 512{0x11}\n"
                           "block_2 = 512{0x22}\n" + status_and_message_bytes +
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
                           "disconnect_expected:\n" + disconnect_then_bus_free +
                           "RETURN\n"
                           "finish:\n" + good_status_then_bus_free +
                           "RETURN\n"
                           "bad:\n"
                           "INT 0xbad7\n",
                           "--on-int 0xff22=resume:wait_reselect --on-int 0xff21=end:success");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // Tag 1 belongs to block 3 and tag 2 to block 4; a mix-up of the tags would swap the fill
    // bytes.
    EXPECT_EQ(block_of("zero.img", 3), filled_block(0x11));
    EXPECT_EQ(block_of("zero.img", 4), filled_block(0x22));
    EXPECT_LT(r.out.find("DSPS=0x0000ff22"), r.out.find("DSPS=0x0000ff21")) << r.out;
}

// Negotiation: the script asks for synchronous transfers with offset 8 and sends its
// data with the SXFER the reset file left (offset 0).
const std::string negotiating_write =
    "messages = {0xC0, 0x01, 0x03, 0x01, 0x19, 0x08}\n"
    "reply = 5{0x00}\n" + cdb10("write_cdb", write_10, 2, 1) +
    "block = 512{0x5D}\n" + status_and_message_bytes +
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
    "MOVE 512, block, WHEN DATA_OUT\n" + good_status_then_bus_free +
    "INT 0xff00\n"
    "bad:\n"
    "INT 0xbad8\n";

TEST_F(BusWorld, AgreedSdtrWithSxferLeftAsynchronousIsAGrossErrorThatMovesNothing) {
    // The target accepts offset 8 while the chip's SXFER still says offset 0. The two sides
    // disagree when the data phase starts, and with no host rule to put it right the run ends
    // there with status 1.
    ToolRun r = run_on_bus("[[target]]\nid = 0\nimage = \"zero.img\"\nblocks = 16\nsdtr = \"agree\"\n",
                           "SYNC.LIS", negotiating_write);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_TRUE(contains(r.out, "SSTAT0=0x08\n")) << r.out;
    // The report may name the data move or the status move that follows it; either is accepted.
    EXPECT_TRUE(contains(r.out, "line 22: MOVE 512, block, WHEN DATA_OUT\n") ||
                contains(r.out, "MOVE 1, scsi_status, WHEN STATUS\n")) << r.out;
    // The image did not exist before and was made with zeros, so a zero block means that no byte
    // of the write arrived. It also shows that the image was made long enough to hold block 2.
    EXPECT_EQ(block_of("zero.img", 2), std::string(512, '\0'));
    // Naming the listing twice makes the run a suite, which prints a summary line for a listing.
    // SYNC.LIS and bus.toml are still there from the run above.
    ToolRun summary = run("SYNC.LIS SYNC.LIS --bus bus.toml");  // a suite's line names the cause
    EXPECT_TRUE(contains(summary.out, "FAIL SYNC.LIS: not an interrupt instruction: gross error (SSTAT0 0x08); ")) << summary.out;
}

TEST_F(BusWorld, AgreedSdtrWithSxferSetByTheHostMovesTheData) {
    // The host answers the gross error by writing the agreed offset, 8, into SXFER and restarting
    // at send_data. Starting the whole 512-byte move again is right only because the failed
    // attempt moved nothing. The second rule ends the run at INT 0xff00, so no options are needed
    // on the command line.
    ToolRun r = run_on_bus("[[target]]\nid = 0\nimage = \"zero.img\"\nblocks = 16\nsdtr = \"agree\"\n"
                           "[[host]]\non_stop = \"gross-error\"\nwrite = { SXFER = 0x08 }\nresume = \"send_data\"\n"
                           "[[host]]\non_int = 0xff00\nend = \"success\"\n",
                           "SYNC.LIS", negotiating_write);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(contains(r.out, "rule bus.toml:6")) << r.out;
    EXPECT_EQ(block_of("zero.img", 2), filled_block(0x5D));
    // The register dump at the end still shows the host's value, so the transfer ran with offset 8
    // to its end.
    EXPECT_TRUE(contains(r.out, "\nSXFER  = 0x08;\n")) << r.out;
}

TEST_F(BusWorld, ARejectedSdtrLeavesTheTargetAsynchronous) {
    // The target answers the request with MESSAGE REJECT, 0x07, so the script takes its rejected
    // branch and reads no further reply bytes. Both sides stay at offset 0, which is what SXFER
    // holds, and the same script that fails after an agreement now completes without a host rule.
    ToolRun r = run_on_bus("[[target]]\nid = 0\nimage = \"zero.img\"\nblocks = 16\nsdtr = \"reject\"\n",
                           "SYNC.LIS", negotiating_write, "--expect-int 0xff00");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(block_of("zero.img", 2), filled_block(0x5D));
}

// The initiator's MESSAGE REJECT: the target goes on without disconnecting.
TEST_F(BusWorld, TheScriptRejectingDisconnectKeepsTheTargetConnected) {
    // The target is set to disconnect after the command, so its 0x04 message arrives before the
    // data. The script raises ATN before it clears ACK: the target must see the attention while
    // the message byte is still being acknowledged, or it would take DISCONNECT as accepted and
    // leave the bus. It then collects the reject byte, 0x07, and goes on to the data phase, so the
    // script needs no WAIT RESELECT.
    ToolRun r = run_on_bus("[[target]]\nid = 0\nimage = \"zero.img\"\nblocks = 16\ndisconnect = \"after-command\"\n",
                           "REJECT.LIS",
                           "identify = {0xC0}\n"
                           "reject = {0x07}\n" + cdb10("write_cdb", write_10, 9, 1) +
                           "block = 512{0x3C}\n" + status_and_message_bytes +
                           "start:\n" + select_and_command(0, "write_cdb") +
                           "MOVE 1, msg_byte, WHEN MSG_IN\n"
                           "JUMP bad, IF NOT 0x04\n"
                           "SET ATN\n"
                           "CLEAR ACK\n"
                           "MOVE 1, reject, WHEN MSG_OUT\n"
                           "MOVE 512, block, WHEN DATA_OUT\n" + good_status_then_bus_free +
                           "INT 0xff00\n"
                           "bad:\n"
                           "INT 0xbad9\n",
                           "--expect-int 0xff00");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(block_of("zero.img", 9), filled_block(0x3C));
}

TEST_F(BusWorld, BusyTwiceThenTheCommandGoesThrough) {
    // A busy target goes from the command straight to STATUS, so the script tests the phase first
    // and skips the data move. Status 0x08 leads to INT 0xff08, and the rule sends the script back
    // to start for a new selection. The fault applies twice, so the third attempt writes the block
    // and reaches INT 0xff00.
    ToolRun r = run_on_bus("[[target]]\nid = 0\nimage = \"zero.img\"\nblocks = 16\n"
                           "[[target.fault]]\nkind = \"busy\"\ntimes = 2\n",
                           "BUSY.LIS",
                           "identify = {0x80}\n" + cdb10("write_cdb", write_10, 1, 1) +
                           "block = 512{0x77}\n" + status_and_message_bytes +
                           "start:\n" + select_and_command(0, "write_cdb") +
                           "JUMP got_status, WHEN STATUS\n"
                           "MOVE 512, block, WHEN DATA_OUT\n"
                           "got_status:\n"
                           "MOVE 1, scsi_status, WHEN STATUS\n"
                           "JUMP busy, IF 0x08\n"
                           "JUMP bad, IF NOT 0x00\n" + message_then_bus_free +
                           "INT 0xff00\n"
                           "busy:\n" + message_then_bus_free +
                           "INT 0xff08\n"
                           "bad:\n"
                           "INT 0xbada\n",
                           "--on-int 0xff08=resume:start --expect-int 0xff00");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(block_of("zero.img", 1), filled_block(0x77));
    // Exactly two retries: fewer would mean a fault was not applied, more that it outlasted its
    // count.
    EXPECT_EQ(count_of(r.out, "rule --on-int 0xff08=resume:start"), 2u) << r.out;
}

TEST_F(BusWorld, CheckConditionThenRequestSenseGivesTheSenseBytes) {
    // Reading block 11, inside the faulty range 10 to 12, gives CHECK CONDITION (0x02) and no data
    // phase. REQUEST SENSE then fetches 18 bytes into the script's buffer. The test cannot look
    // into that memory, so the script writes the buffer to block 20, which lies outside the range
    // and is not hit by the fault.
    ToolRun r = run_on_bus("[[target]]\nid = 0\nimage = \"zero.img\"\nblocks = 32\n"
                           "[[target.fault]]\nkind = \"medium-error\"\nlba = [10, 12]\n",
                           "SENSE.LIS",
                           "identify = {0x80}\n" + cdb10("read_cdb", read_10, 11, 1) +
                           "sense_cdb = {0x03, 0x00, 0x00, 0x00, 0x12, 0x00}\n" + cdb10("write_cdb", write_10, 20, 1) +
                           "sense = 512{0x00}\n" + status_and_message_bytes +
                           "start:\n" + select_and_command(0, "read_cdb") +
                           "MOVE 1, scsi_status, WHEN STATUS\n"
                           "JUMP bad, IF NOT 0x02\n"
                           "CALL complete\n" + select_and_command(0, "sense_cdb", 6) +
                           "MOVE 18, sense, WHEN DATA_IN\n"
                           "MOVE 1, scsi_status, WHEN STATUS\n"
                           "JUMP bad, IF NOT 0x00\n"
                           "CALL complete\n" + select_and_command(0, "write_cdb") +
                           "MOVE 512, sense, WHEN DATA_OUT\n"
                           "MOVE 1, scsi_status, WHEN STATUS\n"
                           "JUMP bad, IF NOT 0x00\n"
                           "CALL complete\n"
                           "INT 0xff00\n"
                           "complete:\n" + message_then_bus_free +
                           "RETURN\n"
                           "bad:\n"
                           "INT 0xbadb\n",
                           "--expect-int 0xff00");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // Only the first 18 of the 512 bytes are sense data; the rest is the buffer's zero fill. In
    // the expected bytes 0xf0 is the valid bit 0x80 with response code 0x70, 0x03 the sense key,
    // 0x0b block 11, and 0x0a the count of bytes after byte 7, 8 + 10 = 18. The string is built
    // with its length because it has zero bytes inside, the first at index 1.
    std::string sense = block_of("zero.img", 20).substr(0, 18);
    // MEDIUM ERROR, VALID, block 11 in the information field, 3/11/00.
    EXPECT_EQ(sense, std::string("\xf0\0\x03\0\0\0\x0b\x0a\0\0\0\0\x11\0\0\0\0\0", 18));
}

// Each fault a bus description can schedule that stops the chip, with its SSTAT0 bit.
struct FaultRun {
    // Becomes the last part of the test's name, so it must be unique in the list and hold only
    // letters, digits and underscores.
    const char* name;
    // Pasted directly after the fault's header, so each key needs its own line ending.
    const char* fault;       // the [[target.fault]] keys
    // Empty when the fault needs no register changed; the file is written and passed all the same.
    const char* registers;   // a register file's lines, applied before the start
    // Compared as text with the report, so it must have the report's form, two hex digits after
    // 0x.
    const char* sstat0;
    // Six hex digits as the register dump prints them; an empty string skips the check.
    const char* dbc;         // what the move had left, when the stop is inside it
};

// Joins the bus helpers with the parameter, so the one test body below runs once for each row of
// the table.
class ScheduledFault : public BusWorld, public ::testing::WithParamInterface<FaultRun> {};

// The same one-block read runs in each case and only the fault and the starting registers change.
// No option expects or resumes the stop, so the exit status is 1, and a script that ran on to INT
// 0xff00 would not show the SCSI interrupt line.
TEST_P(ScheduledFault, StopsTheScriptWithItsBit) {
    const FaultRun& c = GetParam();
    write("regs.txt", c.registers);
    ToolRun r = run_on_bus(std::string("[[target]]\nid = 0\nblocks = 16\n[[target.fault]]\n") + c.fault,
                           "FAULT.LIS",
                           "identify = {0x80}\n" + cdb10("read_cdb", read_10, 1, 1) +
                           "block = 512{0x00}\n" + status_and_message_bytes +
                           "start:\n" + select_and_command(0, "read_cdb") +
                           "MOVE 512, block, WHEN DATA_IN\n"
                           "MOVE 1, scsi_status, WHEN STATUS\n" + message_then_bus_free +
                           "INT 0xff00\n"
                           "bad:\n"
                           "INT 0xbadc\n",
                           "--registers regs.txt");
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_TRUE(contains(r.out, "SCSI Interrupt received\n")) << r.out;
    EXPECT_TRUE(contains(r.out, std::string("SSTAT0=") + c.sstat0 + "\n")) << r.out;
    // Cases that stop outside the data move leave this empty, as the byte counter says nothing
    // about their fault.
    if (*c.dbc != '\0') {
        EXPECT_TRUE(contains(r.out, std::string("\nDBC    = ") + c.dbc + ";\n")) << r.out;
    }
}

// The read moves 512 = 0x200 bytes, and DBC tells how far it got. A parity error that halts at
// once leaves 0x1ff, one byte taken; with SXFER = 0x80, the only difference between the two parity
// rows, the move runs to its end and leaves 0. The unexpected disconnect comes before the first
// byte and leaves 0x200. The function at the end names each test after its row.
INSTANTIATE_TEST_SUITE_P(Faults, ScheduledFault, ::testing::Values(
    FaultRun{"NoAnswerIsASelectionTimeout", "kind = \"no-answer\"\n", "", "0x20", ""},
    FaultRun{"ParityHaltsAtOnce", "kind = \"parity\"\nphase = \"DATA_IN\"\n", "SCNTL0 = 0xC8;\n", "0x01",
             "0x0001ff"},
    FaultRun{"ParityWithHaltDisabledHaltsAtTheEndOfTheMove", "kind = \"parity\"\nphase = \"DATA_IN\"\n",
             "SCNTL0 = 0xC8;\nSXFER = 0x80;\n", "0x01", "0x000000"},
    FaultRun{"DisconnectIsUnexpected", "kind = \"disconnect\"\nphase = \"DATA_IN\"\n", "", "0x04", "0x000200"},
    FaultRun{"BusResetByTheTarget", "kind = \"bus-reset\"\n", "", "0x02", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A reselection that comes as the script selects another target wins the bus: the
// SELECT goes to its alternative address with SFBR telling who came back.
const std::string losing_select =
    "identify = {0xC0}\n" + cdb10("write_cdb", write_10, 6, 1) +
    "block = 512{0x4B}\n" + status_and_message_bytes +
    "start:\n" + select_and_command(0, "write_cdb") + disconnect_then_bus_free +
    "SELECT ATN 1, lost\n"
    "INT 0xbadd\n"
    "lost:\n"
    "INT 0xff0a\n"
    "MOVE 1, msg_byte, WHEN MSG_IN\n"
    "CLEAR ACK\n"
    "MOVE 512, block, WHEN DATA_OUT\n" + good_status_then_bus_free +
    "INT 0xff00\n"
    "bad:\n"
    "INT 0xbade\n";

TEST_F(BusWorld, ASelectThatLosesToAReselectionTakesItsAlternativeAddress) {
    // With no reselection delay target 0 is back as soon as the bus is free, just when the script
    // tries to select target 1, and the SELECT loses. This first run stops at the INT on the
    // alternative address so that the registers can be read at that moment.
    ToolRun at_lost = run_on_bus("[[target]]\nid = 0\nimage = \"zero.img\"\nblocks = 16\n"
                                 "disconnect = \"after-command\"\nreselect_delay_us = 0\n[[target]]\nid = 1\n",
                                 "LOST.LIS", losing_select, "--expect-int 0xff0a");
    EXPECT_EQ(at_lost.status, 0) << at_lost.out << at_lost.err;
    // 0x81 is the bit of the chip's own ID 7 with the bit of ID 0: the target that came back, not
    // the one the SELECT named.
    EXPECT_TRUE(contains(at_lost.out, "\nSFBR   = 0x81;\n")) << at_lost.out;
    // The connected bit is set: although the SELECT was lost, the chip is on the bus with target
    // 0.
    EXPECT_TRUE(contains(at_lost.out, "\nISTAT  = 0x08;\n")) << at_lost.out;

    // The same script from its beginning, now carried on from the INT at the instruction after it.
    // It takes the IDENTIFY message and sends the data; the first run ended before the data move,
    // so the block found below was written by this one.
    ToolRun whole = run("LOST.LIS --bus bus.toml --on-int 0xff0a=resume:dsp --on-int 0xff00=end:success");
    EXPECT_EQ(whole.status, 0) << whole.out << whole.err;
    EXPECT_EQ(block_of("zero.img", 6), filled_block(0x4B));
}

// A target coming back while the script does something else: with SCNTL1 bit 5 the
// chip answers and stops with SSTAT0 0x10; without it nobody answers.
TEST_F(BusWorld, AReselectionOutsideTheWaitStopsWithSelectedWhenEnabled) {
    write("enable.txt", "SCNTL1 = 0x20;\n");
    // After the disconnect the script only jumps to itself and never reaches a WAIT RESELECT, so
    // the target's return can be noticed only through the enable bit from the register file. The
    // stop is neither expected nor resumed, hence status 1.
    ToolRun enabled = run_on_bus("[[target]]\nid = 0\nblocks = 16\ndisconnect = \"after-command\"\n",
                                 "BUSYLOOP.LIS",
                                 "identify = {0xC0}\n" + cdb10("read_cdb", read_10, 0, 1) +
                                 "msg_byte = {0xFF}\n"
                                 "start:\n" + select_and_command(0, "read_cdb") + message_then_bus_free +
                                 "spin:\n"
                                 "JUMP spin\n"
                                 "bad:\n"
                                 "INT 0xbadf\n",
                                 "--registers enable.txt");
    EXPECT_EQ(enabled.status, 1) << enabled.out << enabled.err;
    EXPECT_TRUE(contains(enabled.out, "SSTAT0=0x10\n")) << enabled.out;
    EXPECT_TRUE(contains(enabled.out, "\nSFBR   = 0x81;\n")) << enabled.out;

    // The same listing and bus without the register file. Nothing ends the spin now, so the
    // instruction limit is needed to finish the run, and status 124 reports that it was reached.
    ToolRun disabled = run("BUSYLOOP.LIS --bus bus.toml --max-instructions 100000");
    EXPECT_EQ(disabled.status, 124) << disabled.out << disabled.err;
}

TEST_F(BusWorld, ABadBusFileEndsTheRunWithStatusThreeBeforeItStarts) {
    write("bus.toml", "[[target]]\nid = 0\ndisconnect = \"sometimes\"\n");
    write("never.img", "");
    // No listing of this name is written by the test; the error is about the bus file, which shows
    // that the bus is checked first.
    ToolRun r = run("NONE.LIS --bus bus.toml");
    EXPECT_EQ(r.status, 3) << r.out << r.err;
    // Nothing on standard output: the run had not begun when the error was found.
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(contains(r.err, "zintu-run: bus.toml:3: target.disconnect must be one of \"never\", \"after-command\", "
                                "\"during-data\", \"both\" (not \"sometimes\")\n"))
        << r.err;
}

TEST_F(BusWorld, AWriteToTheTargetAtItsIdReachesItsImage) {
    // The only target sits at ID 3, so the write succeeds only if selection goes by the configured
    // ID and not by the order of the targets. The alternative address is start because a label is
    // required there; with 0x80 as IDENTIFY the target may not disconnect, so no reselection is
    // expected.
    ToolRun r = run_on_bus("[[target]]\nid = 3\nimage = \"three.img\"\nblocks = 8\n", "WRITE.LIS",
                           "identify = {0x80}\n" + cdb10("cdb", write_10, 2, 1) +
                           "block = 512{0x5A}\n"
                           "status_byte = {0xFF}\n"
                           "message = {0xFF}\n"
                           "start:\n" + select_and_command(3, "cdb", 10, "start") +
                           "MOVE 512, block, WHEN DATA_OUT\n"
                           "MOVE 1, status_byte, WHEN STATUS\n"
                           "JUMP bad, IF NOT 0x00\n"
                           "MOVE 1, message, WHEN MSG_IN\n"
                           "CLEAR ACK\n"
                           "WAIT DISCONNECT\n"
                           "INT 0xff00\n"
                           "bad:\n"
                           "INT 0xbad\n",
                           "--expect-int 0xff00");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // 'Z' is 0x5A in ASCII, the script's fill byte.
    EXPECT_EQ(block_of("three.img", 2), std::string(512, 'Z'));
    // The block before it keeps the zeros of the new image, so the write did not spill over or
    // land one block early.
    EXPECT_EQ(block_of("three.img", 1), std::string(512, '\0'));
}


// The trace: every bus event with its simulated time, faults and host rules among them.
TEST_F(BusWorld, TheTraceTellsEachBusEventWithItsTime) {
    // One run that passes through many kinds of event. The first command meets the busy fault and
    // stops at INT 0xff08, and the rule resumes at again. The second is accepted and the target
    // disconnects; with no delay it comes back at once and beats the SELECT of target 1, which
    // leads to lost and the expected INT 0xff0a. The environment setting names the file that
    // receives the trace.
    ToolRun r = run_on_bus("[[target]]\nid = 0\nimage = \"zero.img\"\nblocks = 16\ndisconnect = \"after-command\"\n"
                           "reselect_delay_us = 0\n[[target.fault]]\nkind = \"busy\"\n[[target]]\nid = 1\n",
                           "LOST.LIS",
                           "identify = {0xC0}\n" + cdb10("write_cdb", write_10, 6, 1) +
                           "block = 512{0x4B}\n"
                           "msg_byte = {0xFF}\n"
                           "start:\n" + select_and_command(0, "write_cdb") +
                           "MOVE 1, msg_byte, WHEN STATUS\n" + message_then_bus_free +
                           "INT 0xff08\n"
                           "again:\n" + select_and_command(0, "write_cdb") + message_then_bus_free +
                           "SELECT ATN 1, lost\n"
                           "bad:\n"
                           "INT 0xbad0\n"
                           "lost:\n"
                           "INT 0xff0a\n",
                           "--on-int 0xff08=resume:again --expect-int 0xff0a", "ZINTU_TRACE=trace.txt");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    std::string trace = read_file("trace.txt");
    // Each event is looked for on its own, so this checks presence, not order. The leading space
    // separates the text from what stands before it on the line, and the host line is cut at 0x
    // because the resume address depends on where the script was placed.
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
    // Each time follows the three characters of the marker, and stoull stops at the first
    // character that is not a digit. Advancing by one after a match is enough to keep the search
    // from finding the same place again.
    for (size_t at = 0; (at = trace.find(" t=", at)) != std::string::npos; ++at) {
        uint64_t t = std::stoull(trace.substr(at + 3));
        // Equal times are allowed, as several events can happen at one moment.
        EXPECT_GE(t, last) << trace.substr(at, 80);
        last = t;
    }
    // Without this a trace with no times at all would pass, because the loop would not have run
    // once.
    EXPECT_GT(last, 0u);
}

} // namespace
} // namespace zintu::test

namespace zintu::test {
namespace {

// What a bus file says of its disks is checked against the disks as they are, and an
// image that cannot be made is named with the line that names it and its path.
TEST_F(BusWorld, DiskImagesAreCheckedWhereTheFileNamesThem) {
    std::filesystem::create_directory("sub");
    // The image path is taken relative to the bus file's directory, not the working directory,
    // hence sub/nodir in the message. The directory sub exists but nodir does not, so the image
    // cannot be created.
    write("sub/bus.toml", "[[target]]\nid = 0\nimage = \"nodir/x.img\"\n");
    ToolRun missing = run(demo_ + " --bus sub/bus.toml");
    EXPECT_EQ(missing.status, 3);
    // The whole error text is compared, so a second message after the first would fail the test.
    EXPECT_EQ(missing.err,
              "zintu-run: sub/bus.toml:3: disk image sub/nodir/x.img of target 0 cannot be created (No such file or "
              "directory)\n");

    write("small.img", std::string(4 * 512, '\0'));  // an existing image keeps its size
    // The file has 4 blocks, numbered 0 to 3, and blocks = 100 does not make it longer. The range
    // 2 to 4 fits the 100 blocks asked for but not the real disk, so the error shows that the
    // check uses the size of the image.
    write("bus.toml", "[[target]]\nid = 0\nimage = \"small.img\"\nblocks = 100\n"
                      "[[target.fault]]\nkind = \"medium-error\"\nlba = [2, 4]\n");
    ToolRun past = run(demo_ + " --bus bus.toml");
    EXPECT_EQ(past.status, 3);
    EXPECT_EQ(past.err, "zintu-run: bus.toml:7: target.fault.lba reaches block 4, past the disk's last block, 3\n");
}

} // namespace
} // namespace zintu::test
