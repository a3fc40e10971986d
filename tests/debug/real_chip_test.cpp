// The debugger on the real simulated chip: data/DEMO.LIS and small scripts of the
// test's own, stepped, run, looped and stopped with keys, read from the screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "chip/register_table.h"
#include "debug/code_window.h"
#include "listing/loaded_listing.h"
#include "listing/listing_fixture.h"
#include "support/harness.h"
#include "support/screen_reading.h"
#include "support/temp_folder.h"

namespace zintu::test {
namespace {

constexpr int listing_top_row = 3;

std::string demo_text() {
    std::ifstream in(std::string(ZINTU_DATA_DIR) + "/DEMO.LIS", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class RealChip : public ::testing::Test {
protected:
    RealChip() {
        std::filesystem::copy_file(std::string(ZINTU_DATA_DIR) + "/zt00.rst", temp_ / "zt00.rst");
        write_listing(demo_text());
        h.press(key::enter);  // the load window's wait
    }
    // DEMO.LIS with one piece of text replaced.
    void write_demo_with(const std::string& from, const std::string& to) {
        std::string text = demo_text();
        size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        write_listing(text.replace(at, from.size(), to));
    }
    void write_listing(const std::string& text) { std::ofstream(temp_ / "T.LIS", std::ios::binary) << text; }
    RunResult run() { return h.run({"-T.LIS"}); }

    void cursor_to(int n) {
        for (int k = 1; k < n; ++k) h.press(key::down);
    }
    void key(char c) { h.press(letter_key(c)); }
    // From the top of the listing down to this line, where D sets DSP.
    void dsp_to(int line) {
        cursor_to(line);
        key('d');
    }
    // A listing of the test's own in place of DEMO.LIS, DSP set on its line 3.
    void own_listing_with_dsp_at_line_3(const std::string& text) {
        write_listing(text);
        dsp_to(3);
    }
    void check(std::function<void()> f) { h.then(std::move(f)); }

    std::string row_text(int r) const { return h.text(listing_top_row + r, 1, 78); }
    int marker_line() const {
        for (int r = 0; r < 11; ++r)
            if (row_text(r).substr(4, 3) == " >>") return std::stoi(row_text(r).substr(0, 4));
        return 0;
    }
    int cursor_line_shown() const {
        for (int r = 0; r < 11; ++r)
            if (h.attr_span(listing_top_row + r, 1, 7, 0x76)) return std::stoi(row_text(r).substr(0, 4));
        return 0;
    }
    std::string register_value(int index) const { return register_value_shown(h, index); }
    // A key held until a message box shows this text; the whole box is kept in boxes.
    void close_box(const std::string& text) { close_message_box(h, text, boxes); }
    std::string phase_line() const { return h.text(14, 2, 20); }
    static std::string hex_address(int line) {
        char t[9];
        std::snprintf(t, sizeof t, "%08x", line_code_address(uint16_t(line)).physical());
        return t;
    }

    TempFolder temp_;
    Harness h;
    std::vector<std::string> boxes;
};

TEST_F(RealChip, DThenStepsFollowTheChip) {
    dsp_to(25);
    key('s');
    check([&] {
        EXPECT_EQ(marker_line(), 26) << h.screen_dump();
        EXPECT_EQ(cursor_line_shown(), 26);
        EXPECT_EQ(register_value(reg::DSP), hex_address(26));
        EXPECT_EQ(register_value(reg::DSTAT), "88");
    });
    key('s');
    key('s');
    check([&] {
        EXPECT_EQ(marker_line(), 28) << h.screen_dump();
        EXPECT_EQ(register_value(reg::DSP), hex_address(28));
        EXPECT_EQ(phase_line(), " SCSI BUS FREE      ");
    });
    for (int k = 0; k < 2; ++k) key('s');  // the last SRTCHA move, then the SELECT with ATN
    run();
    EXPECT_EQ(marker_line(), 31) << h.screen_dump();
    EXPECT_EQ(phase_line(), " MSG OUT PHASE w/ATN");
}

TEST_F(RealChip, RunEndsOnTheDoneInterruptAndTheInquiryDataIsInMemory) {
    dsp_to(25);
    key('r');
    close_box("DMA Interrupt received");
    check([&] {
        EXPECT_EQ(marker_line(), 51) << h.screen_dump();  // past INT 1: the bad_status label
        EXPECT_EQ(register_value(reg::DSPS), "00000001");
    });
    h.press(key::esc).press(letter_key('w')).press(letter_key('m')).type("40000000").press(key::enter);
    run();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].substr(0, 33), "DMA Interrupt received\nDSTAT=0x84");
    EXPECT_EQ(h.text(8, 2 + 59 + 8, 8), "ZINTU   ") << h.screen_dump();
    EXPECT_EQ(h.text(9, 2 + 59, 16), "SIMULATED DISK  ");
}

TEST_F(RealChip, BreakpointHitReportsAndTheNextStepRunsTheRealInstruction) {
    dsp_to(25);
    cursor_to(12);  // from 25 to 36: MOVE 1, message_in, WHEN MSG_IN
    key('b');
    check([&] { EXPECT_EQ(row_text(10).substr(7, 8), "***E 1, ") << h.screen_dump(); });
    key('r');
    close_box("Software Breakpoint");
    check([&] {
        EXPECT_EQ(marker_line(), 36);
        EXPECT_EQ(row_text(10).substr(7, 8), "MOVE 1, ");
        EXPECT_EQ(register_value(reg::DSP), hex_address(36));
    });
    key('s');
    run();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].substr(0, 52), "  *** Software Breakpoint encountered ***\nDSTAT=0x84");
    EXPECT_NE(boxes[0].find(" 1  = (2) SCRIPT interrupt instruction received"), std::string::npos) << boxes[0];
    EXPECT_EQ(marker_line(), 37);  // CLEAR ACK: the message byte was taken
    EXPECT_EQ(register_value(reg::DSTAT), "88");
}

// Stepping with S into a breakpoint stops on it and takes it away; the next S runs the
// line's own instruction instead of skipping it.
TEST_F(RealChip, SteppingOntoABreakpointStopsThereAndThenRunsTheLine) {
    cursor_to(31);  // MOVE 1, identify_msg, WHEN MSG_OUT
    key('b');
    for (int k = 0; k < 6; ++k) h.press(key::up);  // back to line 25
    key('d');
    for (int k = 0; k < 5; ++k) key('s');  // the four SRTCHA moves, the SELECT
    key('s');                              // onto the breakpoint
    close_box("Software Breakpoint");
    check([&] {
        EXPECT_EQ(marker_line(), 31) << h.screen_dump();
        EXPECT_EQ(register_value(reg::DSP), hex_address(31));
        EXPECT_EQ(std::string(line_text(31)).substr(0, 8), "MOVE 1, ");
    });
    key('s');
    run();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].substr(0, 52), "  *** Software Breakpoint encountered ***\nDSTAT=0x8C");
    EXPECT_EQ(marker_line(), 32) << h.screen_dump();  // IDENTIFY went out: the disk asks for the command
    EXPECT_EQ(phase_line(), " COMMAND PHASE      ");
}

TEST_F(RealChip, SelectingAnAbsentTargetTimesOut) {
    write_demo_with("disk_select = ID{0x00, 0x01,", "disk_select = ID{0x00, 0x08,");
    dsp_to(25);
    key('r');
    close_box("SCSI Interrupt received");
    run();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].substr(0, 35), "SCSI Interrupt received\nSSTAT0=0x20");
    EXPECT_NE(boxes[0].find(" 1  = (5) "), std::string::npos) << boxes[0];
    EXPECT_EQ(marker_line(), 31);  // past the SELECT
}

TEST_F(RealChip, AScriptThatWaitsForeverIsAbortedAfterTwoKeys) {
    dsp_to(31);  // MOVE 1, identify_msg, WHEN MSG_OUT: nobody was selected, no REQ comes
    key('r');
    h.when_running(letter_key('x'));
    close_box("No interrupt yet");
    close_box("Still no interrupt");
    close_box("DMA Interrupt received");
    run();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0], "ERROR:\nNo interrupt yet, press ESC when you think its there!");
    EXPECT_EQ(boxes[1], "ERROR:\nStill no interrupt\nAborting Script Execution.");
    EXPECT_EQ(boxes[2].substr(0, 33), "DMA Interrupt received\nDSTAT=0x90");
    EXPECT_FALSE(h.machine().siop().running());
}

TEST_F(RealChip, LoopWithABreakpointAtItsEndStopsOnAKey) {
    dsp_to(25);
    cursor_to(16);  // from 25 to 40: read_block, the end of the INQUIRY part
    key('b');
    key('l');
    std::string loop_line;
    h.when([&] {
        if (code_window.loop_counter < 3) return false;
        loop_line = h.text(2, 40, 30);
        return true;
    }, letter_key('x'), "the third iteration");
    close_box("Software Breakpoint");
    run();
    EXPECT_EQ(loop_line, "Loop Iteration = 2            ");
    ASSERT_EQ(boxes.size(), 1u);  // the earlier iterations ended silently
    EXPECT_EQ(marker_line(), 40);
    EXPECT_EQ(line_text(40), std::string("read_block:"));
    EXPECT_EQ(code_window.loop_counter, 0);
}

TEST_F(RealChip, SlowRunStopsOnAKey) {
    dsp_to(25);
    key('w');
    h.when([] { return code_window.exec_line >= 29; }, letter_key('x'), "the inquiry label");
    run();
    EXPECT_EQ(marker_line(), 29);
    EXPECT_FALSE(h.machine().siop().running());
}

TEST_F(RealChip, KeyedRunPollsAfterItsPrompt) {
    dsp_to(25);
    key('k');
    close_box("Executing Key'd Run;");
    close_box("DMA Interrupt received");
    run();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(marker_line(), 51);
}

Listing wait_for_sigp() {
    Listing l;
    l.plain("; waits for SIGP").data("00000000", "start:");
    l.code("00000000", "50000000", "00000010", "WAIT RESELECT sigp_seen");
    l.code("00000008", "98080000", "00000001", "INT 0x00000001");
    l.data("00000010", "sigp_seen:");
    l.code("00000010", "98080000", "00000002", "INT 0x00000002");
    return l;
}

TEST_F(RealChip, SigpRunWakesAScriptWaitingForReselection) {
    own_listing_with_dsp_at_line_3(wait_for_sigp().text());
    key('p');
    close_box("Press any Key to Set SIGP");
    close_box("DMA Interrupt received");
    run();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(register_value(reg::DSPS), "00000002");
    EXPECT_EQ(marker_line(), 7);  // past INT 2: END OF SCRIPTS
}

TEST_F(RealChip, RunningIntoEndOfScriptsStopsThereAndTogglesNothing) {
    Listing l;
    l.plain("; no INT of its own").data("00000000", "start:");
    l.code("00000000", "781C0100", "00000000", "MOVE 1 TO TEMP0");
    l.data("00000008", "done:");
    own_listing_with_dsp_at_line_3(l.text());
    key('r');
    close_box("Software Breakpoint");
    run();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(marker_line(), 4);  // done: shares END OF SCRIPTS' address
    EXPECT_EQ(line_text(4), std::string("done:"));
    EXPECT_EQ(line_text(5), std::string("END OF SCRIPTS"));
}

// Bad starts: the chip runs where DSP stands, the analysis says where that is, and
// nothing but the chip's own registers changes.
TEST_F(RealChip, StepBeforeAnyDStopsOnTheEmptyMemoryAtDspZero) {
    std::vector<uint8_t> image_before;
    check([&] {
        const uint8_t* image = h.machine().memory_block(0x20000, 0x10000);
        image_before.assign(image, image + 0x10000);
    });
    key('s');
    close_box("DMA Interrupt received");
    close_box("The DSP is not pointing");
    run();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].substr(0, 33), "DMA Interrupt received\nDSTAT=0x89");  // illegal, in a step
    EXPECT_EQ(marker_line(), 0);
    const uint8_t* image = h.machine().memory_block(0x20000, 0x10000);
    EXPECT_TRUE(std::equal(image_before.begin(), image_before.end(), image));
}

TEST_F(RealChip, AJumpOutOfTheImageIsReportedAsNoKnownLocation) {
    Listing l;
    l.plain("; jumps away").data("00000000", "start:");
    l.code("00000000", "80080000", "00001000", "JUMP 0x00001000");
    own_listing_with_dsp_at_line_3(l.text());
    key('r');
    close_box("DMA Interrupt received");
    close_box("The DSP is not pointing");
    run();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].substr(0, 33), "DMA Interrupt received\nDSTAT=0x81");
    EXPECT_EQ(marker_line(), 0);
    EXPECT_EQ(cursor_line_shown(), 3);
}

TEST_F(RealChip, AListingWithoutCodeRunsIntoItsEndOfScripts) {
    Listing l;
    l.plain("; nothing but comments").plain("; and another");
    own_listing_with_dsp_at_line_3(l.text());
    key('r');
    close_box("Software Breakpoint");
    run();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(marker_line(), 3);  // END OF SCRIPTS
    EXPECT_EQ(line_text(3), std::string("END OF SCRIPTS"));
}

} // namespace
} // namespace zintu::test
