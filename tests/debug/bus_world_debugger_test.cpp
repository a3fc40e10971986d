// The debugger against a bus description's world: the user plays the host by hand (D
// on a line, a run key) through a disconnect and its reselection, and the stop
// analysis reports the bus's new stops with their bits.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "asm/assembler.h"
#include "chip/register_table.h"
#include "host/debugger_host.h"
#include "support/harness.h"
#include "support/screen_reading.h"
#include "support/temp_folder.h"

namespace zintu::test {
namespace {

// Line 1 is the first line of the source: the listing keeps the source's lines.
const char* const disconnecting_read =
    "identify = {0xC0}\n"                                                          // 1
    "read_cdb = {0x28, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00}\n"    // 2
    "block = 512{0x00}\n"                                                          // 3
    "msg_byte = {0xFF}\n"                                                          // 4
    "start:\n"                                                                     // 5
    "SELECT ATN 0, bad\n"                                                          // 6
    "MOVE 1, identify, WHEN MSG_OUT\n"                                             // 7
    "MOVE 10, read_cdb, WHEN CMD\n"                                                // 8
    "MOVE 1, msg_byte, WHEN MSG_IN\n"                                              // 9
    "CLEAR ACK\n"                                                                  // 10
    "WAIT DISCONNECT\n"                                                            // 11
    "INT 0xff01\n"                                                                 // 12
    "wait_reselect:\n"                                                             // 13
    "WAIT RESELECT bad\n"                                                          // 14
    "MOVE 1, msg_byte, WHEN MSG_IN\n"                                              // 15
    "CLEAR ACK\n"                                                                  // 16
    "MOVE 512, block, WHEN DATA_IN\n"                                              // 17
    "MOVE 1, msg_byte, WHEN STATUS\n"                                              // 18
    "MOVE 1, msg_byte, WHEN MSG_IN\n"                                              // 19
    "CLEAR ACK\n"                                                                  // 20
    "WAIT DISCONNECT\n"                                                            // 21
    "INT 0xff00\n"                                                                 // 22
    "bad:\n"                                                                       // 23
    "INT 0xbad0\n";                                                                // 24

// Runs the debugger on the script above, with the machine built from a bus description file. Tests
// only queue keys, box answers and checks until h.run plays them, so whatever is read from the
// screen must sit in an h.then callback or come after the run.
class BusWorldDebugger : public ::testing::Test {
protected:
    explicit BusWorldDebugger(const char* bus = "[[target]]\nid = 0\ndisconnect = \"after-command\"\n")
        : h(settings(bus)) {
        // The reset file and the listing must both be in the folder before h.run starts the
        // program.
        std::filesystem::copy_file(std::string(ZINTU_DATA_DIR) + "/zt00.rst", temp_ / "zt00.rst");
        assembler::Assembly a = assembler::assemble(disconnecting_read);
        EXPECT_TRUE(a.errors.empty());
        // Binary mode keeps the line ends exactly as the assembler made them.
        std::ofstream(temp_ / "T.LIS", std::ios::binary) << a.listing;
        h.press(key::enter);  // the load window's wait
    }

    sim::MachineSettings settings(const char* bus) {
        std::string path = temp_ / "bus.toml";
        std::ofstream(path) << bus;
        sim::MachineSettings s;
        s.bus_file = path;
        return s;
    }

    void cursor_to(int n) {
        for (int k = 1; k < n; ++k) h.press(key::down);
    }
    void key(char c) { h.press(letter_key(c)); }
    void close_box(const std::string& text) { close_message_box(h, text, boxes); }
    std::string register_value(int index) const { return register_value_shown(h, index); }

    // Must stay declared before h: settings writes bus.toml into this folder while h is being
    // initialised.
    TempFolder temp_;
    Harness h;
    std::vector<std::string> boxes;
};

TEST_F(BusWorldDebugger, TheUserResumesAtTheWaitForTheReselectionAndTheCommandCompletes) {
    cursor_to(6);
    key('d');
    key('r');
    close_box("DMA Interrupt received");  // INT 0xff01: the target has disconnected
    // DSPS holds the operand of the INT that stopped the script, which tells this stop from the
    // 0000ff00 of completion and the 0000bad0 of the bad branch. It has to be read here, before
    // the next run replaces it.
    h.then([&] { EXPECT_EQ(register_value(reg::DSPS), "0000ff01") << h.screen_dump(); });
    key('d');  // the cursor stands on wait_reselect, past the INT
    key('r');
    close_box("DMA Interrupt received");
    h.then([&] { EXPECT_EQ(register_value(reg::DSPS), "0000ff00") << h.screen_dump(); });
    h.run({"-T.LIS"});
    ASSERT_EQ(boxes.size(), 2u);
}

// ZINTU_HOST: the host program answers each stop once its box is closed, and the
// user's start key goes on from where it loaded DSP.
class HostInTheDebugger : public BusWorldDebugger {
protected:
    HostInTheDebugger() {
        std::string path = temp_ / "host.lua";
        std::ofstream(path) << "function on_stop(stop)\n"
                               "  if stop.vector == 0xff01 then resume('bad')\n"
                               "  elseif stop.vector == 0xbad0 then log('given up'); finish(false, 'no data')\n"
                               "  end\n"
                               "end\n";
        std::string why;
        EXPECT_TRUE(install_debugger_host(path, why)) << why;
    }
    ~HostInTheDebugger() override { remove_debugger_host(); }
};

TEST_F(HostInTheDebugger, AnswersEachStopAndTheUsersStartKeyGoesOnFromIt) {
    cursor_to(6);
    key('d');
    key('r');
    close_box("DMA Interrupt received");  // INT 0xff01: the host resumes at bad, not past the INT
    h.when_on_screen("host: resumed at bad", key::enter);
    h.then([&] {
        EXPECT_EQ(register_value(reg::DSPS), "0000ff01") << h.screen_dump();
        EXPECT_TRUE(h.on_screen(">>bad:")) << h.screen_dump();  // DSP loaded as D loads it
    });
    key('r');  // no D: the host has loaded DSP
    close_box("DMA Interrupt received");
    h.when_on_screen("host: finished in failure: no data; given up", key::enter);
    h.then([&] { EXPECT_EQ(register_value(reg::DSPS), "0000bad0") << h.screen_dump(); });
    h.run({"-T.LIS"});
    ASSERT_EQ(boxes.size(), 2u);
}

class HostStartingElsewhere : public BusWorldDebugger {
protected:
    HostStartingElsewhere() {
        std::string path = temp_ / "host.lua";
        std::ofstream(path) << "function on_start() resume('bad') end\n"
                               "function on_stop(stop) finish(stop.vector == 0xbad0, 'started at bad') end\n";
        std::string why;
        EXPECT_TRUE(install_debugger_host(path, why)) << why;
    }
    ~HostStartingElsewhere() override { remove_debugger_host(); }
};

TEST_F(HostStartingElsewhere, OnStartRunsBeforeTheFirstStartAndLoadsDsp) {
    cursor_to(6);
    key('d');
    key('r');  // on_start loads DSP at bad before the start's writes
    close_box("DMA Interrupt received");
    h.when_on_screen("host: finished in success: started at bad", key::enter);
    h.then([&] { EXPECT_EQ(register_value(reg::DSPS), "0000bad0") << h.screen_dump(); });
    h.run({"-T.LIS"});
    ASSERT_EQ(boxes.size(), 1u);
}

class FailingHostInTheDebugger : public BusWorldDebugger {
protected:
    FailingHostInTheDebugger() {
        std::string path = temp_ / "host.lua";
        std::ofstream(path) << "function on_stop(stop)\n  return stop.nothing.field\nend\n";
        std::string why;
        EXPECT_TRUE(install_debugger_host(path, why)) << why;
    }
    ~FailingHostInTheDebugger() override { remove_debugger_host(); }
};

TEST_F(FailingHostInTheDebugger, SaysSoOnceAndAnswersNoMore) {
    cursor_to(6);
    key('d');
    key('r');
    close_box("DMA Interrupt received");
    h.when_on_screen("host.lua:2: on_stop: attempt to index a nil value", key::enter);
    key('r');  // DSP past the INT, as the chip left it: on to the next stop, the host silent
    close_box("DMA Interrupt received");
    h.then([&] {
        EXPECT_EQ(register_value(reg::DSPS), "0000ff00") << h.screen_dump();
        EXPECT_FALSE(h.on_screen("host failed")) << h.screen_dump();
    });
    h.run({"-T.LIS"});
    ASSERT_EQ(boxes.size(), 2u);
}

// Parity on the DISCONNECT the target sends, with SCNTL0's parity checking on (the
// shipped zt00.rst leaves it off).
class ParityInTheDebugger : public BusWorldDebugger {
protected:
    ParityInTheDebugger()
        : BusWorldDebugger("[[target]]\nid = 0\ndisconnect = \"after-command\"\n"
                           "[[target.fault]]\nkind = \"parity\"\nphase = \"MSG_IN\"\n") {
        std::string reset = read_text(temp_ / "zt00.rst");
        size_t at = reset.find("SCNTL0 = 0xC0;");
        EXPECT_NE(at, std::string::npos);
        if (at != std::string::npos) reset.replace(at, 14, "SCNTL0 = 0xC8;");
        std::ofstream(temp_ / "zt00.rst", std::ios::binary) << reset;
    }
    static std::string read_text(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

TEST_F(ParityInTheDebugger, AParityFaultIsReportedWithItsBit) {
    cursor_to(6);
    key('d');
    key('r');
    close_box("SCSI Interrupt received");
    h.run({"-T.LIS"});
    ASSERT_EQ(boxes.size(), 1u);
    // 35 characters are the 23 of the title, the line break and the 11 of SSTAT0=0x01. Comparing
    // the whole value shows that no other bit is set with bit 0.
    EXPECT_EQ(boxes[0].substr(0, 35), "SCSI Interrupt received\nSSTAT0=0x01") << boxes[0];
    EXPECT_NE(boxes[0].find(" 1  = (0) Parity Error"), std::string::npos) << boxes[0];
}

} // namespace
} // namespace zintu::test
