// U and Backspace in the code window on the real simulated chip: the machine goes back
// an instruction or to where the last start began, every window shows it, and going
// forward again runs exactly as the first time.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "asm/assembler.h"
#include "chip/register_table.h"
#include "debug/breakpoints.h"
#include "debug/code_window.h"
#include "listing/loaded_listing.h"
#include "sim/machine/machine_state.h"
#include "debug/assembled_script.h"
#include "support/harness.h"
#include "support/temp_folder.h"

namespace zintu::test {
namespace {

constexpr int listing_top_row = 3;

// WRITE(10) of one block of 0x5A bytes to block 7 of the disk at ID 0.
constexpr const char* write_script = R"(identify_msg = {0x80}
write_cdb = {0x2A, 0x00, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x01, 0x00}
scsi_status = {0xFF}
message_in = {0xFF}
TABLE disk_table
disk_select = ID{0x00, 0x01, 0x00, 0x00}, \
block_data = 512{0x5A}

begin:
MOVE 0x00 TO SRTCHA0
MOVE 0x00 TO SRTCHA1
MOVE 0x03 TO SRTCHA2
MOVE 0x00 TO SRTCHA3
SELECT ATN FROM disk_select, REL(reselected)
MOVE 1, identify_msg, WHEN MSG_OUT
MOVE 10, write_cdb, WHEN CMD
MOVE FROM block_data, WHEN DATA_OUT
MOVE 1, scsi_status, WHEN STATUS
MOVE 1, message_in, WHEN MSG_IN
CLEAR ACK
WAIT DISCONNECT
INT 0x00000001
reselected:
INT 0x00000003
)";

// Finds the register by its mnemonic, so the tests do not depend on its place in the table. The -1
// for a missing name is no index that register_value can use.
int srtcha() {
    for (int k = 0; k < register_count; ++k)
        if (std::string(register_mnemonics[k]) == "SRTCHA") return k;
    return -1;
}

// One run of the debugger on the script, in a folder of its own.
class Session {
public:
    // Puts the files in the folder and queues the key for the load window. A test then queues its
    // own keys and checks, and nothing is played before run.
    explicit Session(sim::MachineSettings settings = {}) : h(std::move(settings)) {
        std::filesystem::copy_file(std::string(ZINTU_DATA_DIR) + "/zt00.rst", temp_ / "zt00.rst");
        assembler::Assembly assembly = assembler::assemble(write_script);
        EXPECT_TRUE(assembly.errors.empty());
        std::ofstream(temp_ / "W.LIS", std::ios::binary) << assembly.listing;
        h.press(key::enter);  // the load window's wait
    }
    RunResult run() { return h.run({"-W.LIS"}); }
    void key(char c) { h.press(letter_key(c)); }
    // The cursor to the next line holding this word (the listing search).
    void find(const std::string& word) {
        h.press(letter_key('/'));
        h.type(word);
        h.press(key::enter);
    }
    // The label line carries the address of the first move, so D accepts it and the marker then
    // stands on begin: itself.
    void dsp_to_begin() {
        find("begin:");
        key('d');
    }
    void close_box(const std::string& text) {
        // Waits until the text is on the screen, notes it, and only then lets the x go out to the
        // box. boxes therefore keeps the stops in the order they came, and its size shows how many
        // were answered.
        h.when([this, text] {
            if (!h.on_screen(text)) return false;
            boxes.push_back(text);
            return true;
        }, letter_key('x'), "a box with " + text);
    }
    void check(std::function<void()> f) { h.then(std::move(f)); }

    std::string row_text(int r) const { return h.text(listing_top_row + r, 1, 78); }
    // The marker is in cells 4 to 6 and the text starts at 7. Exactly 20 cells come back, so
    // begin: has to be compared with 14 blanks after it.
    std::string marker_text() const {
        for (int r = 0; r < 11; ++r)
            if (row_text(r).substr(4, 3) == " >>") return row_text(r).substr(7, 20);
        return "";
    }
    std::string register_value(int index) const {
        return h.text(16 + index % 8, 1 + 10 * (index / 8) + 7, 2 * register_table[size_t(index)].width);
    }
    // Looks through the whole loaded listing, not just the eleven rows on the screen, and wants
    // the entire line to match.
    bool line_reads(const std::string& text) const {
        for (uint16_t n = 1; n <= listing.line_count; ++n)
            if (std::string(line_text(n)) == text) return true;
        return false;
    }
    uint64_t state_hash() { return sim::machine_state_hash(h.machine()); }
    std::vector<uint8_t> block(uint64_t lba) {
        std::vector<uint8_t> bytes(512);
        h.machine().disk().storage().read_block(lba, bytes.data());
        return bytes;
    }

    TempFolder temp_;
    Harness h;
    std::vector<std::string> boxes;
};

// R to the breakpoint planted on WAIT DISCONNECT, R on to the end.
void breakpoint_then_end(Session& s) {
    // B works on the cursor's line, so the cursor goes to the WAIT and then back. DSP keeps the
    // address D gave it while the cursor moves.
    s.dsp_to_begin();
    s.find("WAIT");
    s.key('b');
    s.find("begin:");
    s.key('r');
    s.close_box("Software Breakpoint");
    s.key('r');
    s.close_box("DMA Interrupt received");
}

// The reference for the tests that go back: the same script and breakpoint, run forward only. The
// hash is taken while the Session lives, because its harness holds the machine.
uint64_t forward_alone_hash() {
    Session s;
    breakpoint_then_end(s);
    s.run();
    EXPECT_EQ(s.boxes.size(), 2u);
    return s.state_hash();
}

// Loading DSP starts nothing, so there is no state to return to yet. Both keys get the same answer
// and the marker stays where it was.
TEST(GoingBack, AtTheStartOfAHistoryUAndBackspaceSayNoEarlierStateIsKept) {
    Session s;
    s.dsp_to_begin();
    s.key('u');
    s.close_box("No earlier state kept");
    s.h.press(key::backspace);
    s.close_box("No earlier state kept");
    s.check([&] { EXPECT_EQ(s.marker_text(), "begin:              ") << s.h.screen_dump(); });
    s.run();
    EXPECT_EQ(s.boxes.size(), 2u);
}

TEST(GoingBack, UStepsBackOneInstructionAndEveryWindowShowsIt) {
    Session s;
    s.dsp_to_begin();
    // The steps run the moves to SRTCHA0, SRTCHA1 and SRTCHA2 and stop before the fourth.
    for (int k = 0; k < 3; ++k) s.key('s');
    s.check([&] {
        EXPECT_EQ(s.marker_text(), "MOVE 0x00 TO SRTCHA3") << s.h.screen_dump();
        // SRTCHA2 is the third byte from the low end, so its 03 shows as 00030000.
        EXPECT_EQ(s.register_value(srtcha()), "00030000");
    });
    s.key('u');
    s.check([&] {
        EXPECT_EQ(s.marker_text(), "MOVE 0x03 TO SRTCHA2") << s.h.screen_dump();
        EXPECT_EQ(s.register_value(srtcha()), "00000000") << "SRTCHA2 is not moved yet";
        EXPECT_EQ(s.register_value(reg::DSTAT), "80") << "no stop is pending where the chip stands";
    });
    s.key('u');
    // With the U before the check, this undoes all three steps; the next one finds nothing left.
    s.key('u');
    s.check([&] {
        EXPECT_EQ(s.marker_text(), "begin:              ") << s.h.screen_dump();
        EXPECT_TRUE(s.line_reads("END OF SCRIPTS")) << "what the load wrote after its reset is there too";
    });
    s.key('u');
    s.close_box("No earlier state kept");
    for (int k = 0; k < 3; ++k) s.key('s');  // forward again, the same way
    s.check([&] {
        EXPECT_EQ(s.marker_text(), "MOVE 0x00 TO SRTCHA3") << s.h.screen_dump();
        EXPECT_EQ(s.register_value(srtcha()), "00030000");
        // After a step DSTAT reads 88, against 80 after going back: the 08 is the single-step
        // stop.
        EXPECT_EQ(s.register_value(reg::DSTAT), "88");
    });
    s.run();
    EXPECT_EQ(s.boxes.size(), 1u);
}

TEST(GoingBack, BackspaceOverAWriteAndABreakpointThenForwardGivesTheMachineOfForwardAlone) {
    // Worked out before the second Session exists, so the two never use the program's global
    // listing at the same time.
    uint64_t alone = forward_alone_hash();
    Session s;
    s.dsp_to_begin();
    s.find("WAIT");
    s.key('b');
    s.find("begin:");
    s.key('r');
    s.close_box("Software Breakpoint");
    s.check([&] {
        // The text reads in full here, without the ***: the breakpoint is lifted once it has
        // stopped the script.
        EXPECT_EQ(s.marker_text(), "WAIT DISCONNECT     ") << s.h.screen_dump();
        // Bytes 2 to 5 of the command name block 7. The data is on the disk by now, although the
        // script has not yet waited for the disconnect.
        EXPECT_EQ(s.block(7), std::vector<uint8_t>(512, 0x5A));
    });
    // One Backspace goes back over all that the R ran, from the select to the status and message,
    // where U would undo a single instruction.
    s.h.press(key::backspace);
    s.check([&] {
        EXPECT_EQ(s.marker_text(), "begin:              ") << s.h.screen_dump();
        EXPECT_TRUE(s.line_reads("***T DISCONNECT")) << "the breakpoint is planted again";
        EXPECT_EQ(s.block(7), std::vector<uint8_t>(512, 0)) << "the write is undone";
    });
    s.key('r');
    s.close_box("Software Breakpoint");
    s.key('r');
    s.close_box("DMA Interrupt received");
    s.run();
    EXPECT_EQ(s.boxes, (std::vector<std::string>{"Software Breakpoint", "Software Breakpoint", "DMA Interrupt received"}));
    EXPECT_EQ(s.block(7), std::vector<uint8_t>(512, 0x5A));
    // Equal hashes show that going back left no trace in the machine: the second way forward ends
    // in the same state as a run that never went back.
    EXPECT_EQ(s.state_hash(), alone);
}

TEST(GoingBack, UFromTheEndIntoTheWriteThenRunGivesTheMachineOfForwardAlone) {
    uint64_t alone = forward_alone_hash();
    Session s;
    breakpoint_then_end(s);
    for (int k = 0; k < 3; ++k) s.key('u');  // INT, WAIT DISCONNECT, the breakpoint's stop
    // Unlike at the stop itself, the marked line shows the ***: the machine stands just before the
    // breakpoint is hit, so the next R stops there again.
    s.check([&] { EXPECT_EQ(s.marker_text(), "***T DISCONNECT     ") << "planted again" << s.h.screen_dump(); });
    s.key('r');
    s.close_box("Software Breakpoint");
    s.key('r');
    s.close_box("DMA Interrupt received");
    s.run();
    // Two boxes come from breakpoint_then_end and two from the second way forward.
    EXPECT_EQ(s.boxes.size(), 4u);
    EXPECT_EQ(s.state_hash(), alone);
}

// F typed is the slow run's next step taken by hand: a start of its own, as W is, so
// Backspace goes back to where it began (the steps the slow run then took by itself are
// no starts).
TEST(GoingBack, BackspaceAfterFGoesBackToWhereFBegan) {
    Session s;
    s.dsp_to_begin();
    s.key('s');
    s.key('s');
    s.key('f');
    s.close_box("DMA Interrupt received");  // stepped on by itself to INT 1
    s.h.press(key::backspace);
    s.check([&] { EXPECT_EQ(s.marker_text(), "MOVE 0x03 TO SRTCHA2") << s.h.screen_dump(); });
    s.run();
    EXPECT_EQ(s.boxes.size(), 1u);
}

// A script's write into the screen's video memory goes back with the machine (the chip's
// view, and what a later read returns); the rest of the screen stays the program's.
TEST(GoingBack, AScriptsWriteIntoTheScreenGoesBackAndTheProgramsScreenStaysWhole) {
    AssembledScript script("ABSOLUTE cell = 0x000B8F9E\nz = {0x5A}\nstart:\nMOVE 0x01 TO SRTCHA0\n"
                           "MOVE MEMORY 1, z, cell\nMOVE 0x02 TO SRTCHA0\nINT 1\n");
    Harness h;
    h.press(key::enter);
    h.press(key::down).press(key::down).press(letter_key('d')).press(letter_key('r'));
    h.when_on_screen("DMA Interrupt received", key::esc);
    uint8_t before = 0;
    h.then([&] {
        EXPECT_EQ(h.char_at(24, 79), 'Z') << "the script's byte shows on the screen";
        EXPECT_EQ(h.machine().mem_read(0xB8F9E), 'Z');
    });
    h.press(key::backspace);
    h.then([&] {
        before = h.char_at(24, 79);
        EXPECT_NE(before, 'Z') << h.screen_dump();
        EXPECT_EQ(h.machine().mem_read(0xB8F9E), before) << "a read returns the byte as it stood";
        EXPECT_TRUE(h.on_screen("D=DSP_LOAD R=RUN")) << "the program's screen is whole" << h.screen_dump();
        EXPECT_EQ(h.text(listing_top_row + 2, 1, 12), "   3 >>start") << h.screen_dump();
    });
    h.press(letter_key('r'));
    h.when_on_screen("DMA Interrupt received", key::esc);
    h.then([&] { EXPECT_EQ(h.char_at(24, 79), 'Z') << "forward again, written again"; });
    h.run(AssembledScript::args());
}

// The debugger's own state goes back with the machine, as the log has it: H plants its
// one-time stop after the start key's state is kept, so going back into that run
// replays the planting with the machine's memory; going back then takes the stop away
// (it belonged to the start undone), its instruction put back, and a run goes past it.
TEST(GoingBack, UIntoARunToTheCursorTakesItsOneTimeStopAwayAndARunGoesPastIt) {
    Session s;
    s.dsp_to_begin();
    s.find("write_cdb,");
    s.key('h');
    s.close_box("Cursor line reached");
    uint32_t at = 0;
    s.check([&] {
        EXPECT_EQ(s.marker_text(), "MOVE 10, write_cdb, ") << s.h.screen_dump();
        at = listing.line_code_addr[code_window.exec_line].physical();
    });
    s.key('u');  // to the stop instruction's fetch, inside the run
    s.check([&] {
        EXPECT_TRUE(breakpoints.one_time_stop.code_address.is_null());
        uint32_t words[2];
        ASSERT_TRUE(read_code_words(FarPtr{uint16_t(at >> 4 & 0xF000), uint16_t(at & 0xFFFF)}, words));
        EXPECT_EQ(words[0], 0x0A00000Au) << "MOVE 10's own words, not the stop instruction";
    });
    s.key('r');
    s.close_box("DMA Interrupt received");  // INT 1 at the end, nothing on the way
    s.run();
    EXPECT_EQ(s.boxes, (std::vector<std::string>{"Cursor line reached", "DMA Interrupt received"}));
}

} // namespace
} // namespace zintu::test
