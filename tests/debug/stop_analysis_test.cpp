// The stop analysis on stops the chip is made to report: plain steps, breakpoints,
// END OF SCRIPTS, the script's own interrupts, SCSI stops, a chip that never stops.
#include <gtest/gtest.h>

#include "chip/register_table.h"
#include "debug/code_window.h"
#include "debug/code_window_fixture.h"
#include "listing/loader.h"
#include "sim/engine/siop.h"

namespace zintu::test {
namespace {

namespace dstat = sim::dstat_bit;
namespace sstat0 = sim::sstat0_bit;

constexpr uint32_t breakpoint_vector = 0xFFFFFFFF;

class StopAnalysis : public CodeWindowTest {
protected:
    // The moves listing with the cursor on the first move and DSP loaded there.
    void start_at_first_move(int moves = 4) {
        open_on(straight_moves(moves));
        cursor_to(3).key('d');
    }
};

TEST_F(StopAnalysis, PlainStepsMoveMarkerAndCursorSilently) {
    start_at_first_move();
    chip.on_start([](sim::Siop& s) { StubChip::single_step_to(address_of(4))(s); })
        .on_start([](sim::Siop& s) { StubChip::single_step_to(address_of(5))(s); });
    key('s').check([&] {
        EXPECT_EQ(marker_line(), 4) << h.screen_dump();
        EXPECT_EQ(cursor_line_shown(), 4);
    });
    key('s');
    run();
    EXPECT_EQ(chip.starts, 2);
    EXPECT_EQ(marker_line(), 5) << h.screen_dump();
    EXPECT_EQ(cursor_line_shown(), 5);
    EXPECT_EQ(code_window.exec_line, 5);
    EXPECT_EQ(register_value(reg::DSP), [] { char t[9]; std::snprintf(t, 9, "%08x", address_of(5)); return std::string(t); }());
    EXPECT_EQ(register_value(reg::DSTAT), "88");  // as the analysis read it
}

TEST_F(StopAnalysis, BreakpointStopReportsBacksUpAndRemovesTheBreakpoint) {
    start_at_first_move();
    std::string original;
    check([&] { original = text_of(5); });
    cursor_to(3).key('b');  // the cursor went from 3 to 5
    check([&] { EXPECT_EQ(text_of(5).substr(0, 3), "***"); });
    chip.on_start([](sim::Siop& s) { StubChip::interrupt_with(address_of(5) + 8, breakpoint_vector)(s); });
    key('r').check([&] {
        std::string box = box_text();
        EXPECT_EQ(box.substr(0, box.find("\n 0")),
                  "  *** Software Breakpoint encountered ***\nDSTAT=0x84\n 1  = (7) DMA FIFO Empty") << box;
        EXPECT_NE(box.find(" 1  = (2) SCRIPT interrupt instruction received"), std::string::npos) << box;
    });
    key('x');
    run();
    EXPECT_EQ(text_of(5), original);
    EXPECT_EQ(marker_line(), 5) << h.screen_dump();
    EXPECT_EQ(cursor_line_shown(), 5);
    EXPECT_EQ(h.machine().siop().reg32(sim::siop_offset::DSP), address_of(5));
    // The move is back in the image: the next step runs it.
    EXPECT_EQ(ListingTest::word_at(listing.line_code_addr[5]), 0x781C0200u);
}

// A single step onto a planted breakpoint reports the step bit beside the interrupt's:
// it is the breakpoint's stop all the same, so the line's own instruction runs next.
TEST_F(StopAnalysis, AStepOntoAPlantedBreakpointIsItsStop) {
    start_at_first_move();
    std::string original;
    check([&] { original = text_of(4); });
    keys({key::down}).key('b');
    chip.on_start([](sim::Siop& s) {
        StubChip::interrupt_with(address_of(4) + 8, breakpoint_vector,
                                 dstat::interrupt_instruction | dstat::single_step)(s);
    });
    key('s').check([&] {
        EXPECT_EQ(box_text().substr(0, 52), "  *** Software Breakpoint encountered ***\nDSTAT=0x8C") << box_text();
    });
    key('x');
    run();
    EXPECT_EQ(h.machine().siop().reg32(sim::siop_offset::DSP), address_of(4));
    EXPECT_EQ(marker_line(), 4) << h.screen_dump();
    EXPECT_EQ(text_of(4), original);
    EXPECT_NE(ListingTest::word_at(listing.line_code_addr[4]), 0x98080000u);  // the move is back
}

TEST_F(StopAnalysis, EndOfScriptsStopsLikeABreakpointAndTogglesNothing) {
    start_at_first_move();
    chip.on_start([](sim::Siop& s) { StubChip::interrupt_with(address_of(listing.line_count) + 8, breakpoint_vector)(s); });
    key('r').check([&] { EXPECT_EQ(box_text().substr(0, 41), "  *** Software Breakpoint encountered ***"); });
    key('x');
    run();
    EXPECT_EQ(marker_line(), listing.line_count) << h.screen_dump();
    EXPECT_EQ(text_of(listing.line_count), "END OF SCRIPTS");
    EXPECT_EQ(h.machine().siop().reg32(sim::siop_offset::DSP), address_of(listing.line_count));
}

// Stops that look like a breakpoint's where none is planted: nothing may be planted
// there by the analysis.
struct UnplantedStop {
    const char* name;
    Listing listing;
    int stop_line;  // the line whose interrupt instruction stopped the chip
    int shown_line; // where >> lands
};

class UnplantedBreakpointStop : public StopAnalysis, public ::testing::WithParamInterface<UnplantedStop> {};

TEST_P(UnplantedBreakpointStop, ReportsButPlantsNothing) {
    const UnplantedStop& p = GetParam();
    open_on(p.listing);
    cursor_to(3).key('d');
    std::vector<uint8_t> image_before;
    check([&] { image_before = ListingTest::memory(address_of(p.shown_line), 8); });
    chip.on_start([&](sim::Siop& s) { StubChip::interrupt_with(address_of(p.stop_line) + 8, breakpoint_vector)(s); });
    key('r').check([&] { EXPECT_EQ(box_text().substr(0, 41), "  *** Software Breakpoint encountered ***"); });
    key('x');
    run();
    EXPECT_EQ(marker_line(), p.shown_line) << h.screen_dump();
    EXPECT_NE(text_of(p.shown_line).substr(0, 3), "***");
    EXPECT_EQ(ListingTest::memory(address_of(p.shown_line), 8), image_before);
}

Listing label_before_end_of_scripts() {
    Listing l = straight_moves(2);
    l.data("00000018", "done:");
    return l;
}

Listing own_interrupt_with_breakpoint_vector() {
    Listing l;
    l.plain("; own INT").data("00000000", "start:");
    l.code("00000000", "781C0100", "00000000", "MOVE 1 TO TEMP0");
    l.code("00000008", "98080000", "FFFFFFFF", "INT 0xFFFFFFFF");
    l.code("00000010", "781C0200", "00000000", "MOVE 2 TO TEMP0");
    return l;
}

INSTANTIATE_TEST_SUITE_P(Cases, UnplantedBreakpointStop,
                         ::testing::Values(UnplantedStop{"LabelSharingEndOfScripts", label_before_end_of_scripts(), 7, 6},
                                           UnplantedStop{"ScriptsOwnInterrupt", own_interrupt_with_breakpoint_vector(), 4, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

// Interrupts that are no breakpoint stop: reported as a DMA interrupt, DSP left alone.
struct DmaStop {
    const char* name;
    uint32_t vector;
    uint8_t dma_causes;
    const char* dstat_text;
};

class OtherDmaStop : public StopAnalysis, public ::testing::WithParamInterface<DmaStop> {};

TEST_P(OtherDmaStop, ShowsTheDmaMessageAndLeavesDsp) {
    start_at_first_move();
    const DmaStop& p = GetParam();
    chip.on_start([&](sim::Siop& s) { StubChip::interrupt_with(address_of(4), p.vector, p.dma_causes)(s); });
    key('s').check([&] {
        EXPECT_EQ(box_text().substr(0, 33), std::string("DMA Interrupt received\n") + GetParam().dstat_text) << box_text();
    });
    key('x');
    run();
    EXPECT_EQ(h.machine().siop().reg32(sim::siop_offset::DSP), address_of(4));
    EXPECT_EQ(marker_line(), 4);
}

INSTANTIATE_TEST_SUITE_P(Stops, OtherDmaStop,
                         ::testing::Values(DmaStop{"OwnInterruptVector1", 1, dstat::interrupt_instruction, "DSTAT=0x84"},
                                           DmaStop{"StepOntoInterrupt", breakpoint_vector,
                                                   dstat::interrupt_instruction | dstat::single_step, "DSTAT=0x8C"},
                                           DmaStop{"IllegalInstruction", 0, dstat::illegal_instruction, "DSTAT=0x81"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StopAnalysis, SelectionTimeoutShowsTheScsiMessageWithSstat0Bits) {
    start_at_first_move();
    chip.on_start([](sim::Siop& s) { StubChip::scsi_stop(address_of(4), sstat0::selection_timeout)(s); });
    key('r').check([&] {
        std::string box = box_text();
        EXPECT_EQ(box.substr(0, 36), "SCSI Interrupt received\nSSTAT0=0x20\n") << box;
        EXPECT_NE(box.find(" 1  = (5) "), std::string::npos) << box;
        EXPECT_NE(box.find(" 0  = (7) "), std::string::npos) << box;
    });
    key('x');
    run();
    EXPECT_EQ(marker_line(), 4);
}

TEST_F(StopAnalysis, DmaAndScsiTogetherGiveTwoBoxesDstatFirst) {
    start_at_first_move();
    chip.on_start([](sim::Siop& s) {
        StubChip::scsi_stop(address_of(4), sstat0::phase_mismatch, dstat::illegal_instruction)(s);
    });
    key('r').check([&] { EXPECT_EQ(box_text().substr(0, 33), "DMA Interrupt received\nDSTAT=0x81"); });
    key('x').check([&] { EXPECT_EQ(box_text().substr(0, 35), "SCSI Interrupt received\nSSTAT0=0x80"); });
    key('x');
    EXPECT_FALSE(run().status);
    EXPECT_EQ(marker_line(), 4);
}

TEST_F(StopAnalysis, AnInterruptRaisedAgainAndAgainIsReportedFourTimes) {
    start_at_first_move();
    chip.on_start([&](sim::Siop& s) {
        StubChip::interrupt_with(address_of(4), 7)(s);
        chip.reraised_dma_causes = dstat::interrupt_instruction;
    });
    key('r');
    for (int k = 0; k < 4; ++k)
        check([&] { EXPECT_EQ(box_text().substr(0, 22), "DMA Interrupt received"); }).key('x');
    check([&] { EXPECT_EQ(marker_line(), 4) << "a fifth box: " << box_text(); });
    run();
}

TEST_F(StopAnalysis, NoInterruptThenStillNoneAbortsTheChip) {
    start_at_first_move();
    check([&] { recorder.clear(); });
    key('r').key('x');  // nothing prepared: the chip stays silent until the key
    check([&] { EXPECT_EQ(box_text(), "ERROR:\nNo interrupt yet, press ESC when you think its there!"); });
    key('x').check([&] { EXPECT_EQ(box_text(), "ERROR:\nStill no interrupt\nAborting Script Execution."); });
    key('x').check([&] {
        EXPECT_EQ(dcntl_and_istat_writes(recorder), "DCNTL=10 DCNTL=00 DCNTL=04 ISTAT=80 ISTAT=00");
        EXPECT_EQ(box_text().substr(0, 33), "DMA Interrupt received\nDSTAT=0x90");  // aborted
    });
    key('x');
    run();
    EXPECT_EQ(marker_line(), 2);  // DSP stayed where D put it: line 3, which shares the label's address
}

// The key that ends the wait was typed while the chip ran: the first poll meets it.
TEST_F(StopAnalysis, AnInterruptThatCameMeanwhileIsAnalysedAfterTheFirstBox) {
    start_at_first_move();
    key('r');
    check([&] { h.machine().siop().halt(dstat::single_step); });
    key('x');  // met by the poll: "No interrupt yet"
    key('x');  // closes it; ISTAT now shows the step, so no abort
    run();
    EXPECT_EQ(dcntl_and_istat_writes(recorder).find("ISTAT=80"), std::string::npos);
    EXPECT_EQ(marker_line(), 2);
    EXPECT_EQ(register_value(reg::DSTAT), "88");
}

TEST_F(StopAnalysis, DspOutsideEveryLineSaysSoAndKeepsTheCursor) {
    start_at_first_move();
    chip.on_start(StubChip::single_step_to(0x1000));
    key('s').check([&] {
        EXPECT_EQ(box_text(), "ERROR:\nThe DSP is not pointing at any location known\nto contain executable code.");
    });
    key('x');
    run();
    EXPECT_EQ(marker_line(), 0);
    EXPECT_EQ(cursor_line_shown(), 3);
    EXPECT_EQ(code_window.exec_line, 0);
}

TEST_F(StopAnalysis, TopLineFollowsOnlyAnExecLineOutOfView) {
    start_at_first_move(30);
    chip.on_start([](sim::Siop& s) { StubChip::single_step_to(address_of(11))(s); })
        .on_start([](sim::Siop& s) { StubChip::single_step_to(address_of(12))(s); })
        .on_start([](sim::Siop& s) { StubChip::single_step_to(address_of(20))(s); });
    key('s').check([&] { EXPECT_EQ(top_line_shown(), 1); });  // 11 is the last row from 1
    key('s').check([&] { EXPECT_EQ(top_line_shown(), 12); });
    key('s');
    run();
    EXPECT_EQ(top_line_shown(), 12);
    EXPECT_EQ(marker_line(), 20);
}

TEST_F(StopAnalysis, LabelAndInstructionShareAnAddressTheLabelGetsTheMarker) {
    Listing l = straight_moves(2);
    open_on(l);
    cursor_to(3).key('d');
    chip.on_start([](sim::Siop& s) { StubChip::single_step_to(address_of(2))(s); });
    key('s');
    run();
    EXPECT_EQ(marker_line(), 2);  // start: shares its address with line 3
}

// A breakpoint on the instruction line stays planted when the stop is mapped to the
// label line above it: the label line holds none, the instruction line keeps its own.
TEST_F(StopAnalysis, BreakpointUnderALabelStaysPlanted) {
    open_on(straight_moves(2));
    cursor_to(3).key('b');
    chip.on_start([](sim::Siop& s) { StubChip::interrupt_with(address_of(3) + 8, breakpoint_vector)(s); });
    key('r').key('x');
    run();
    EXPECT_EQ(marker_line(), 2);
    EXPECT_EQ(text_of(3).substr(0, 3), "***");
    EXPECT_NE(text_of(2).substr(0, 3), "***");
}

} // namespace
} // namespace zintu::test
