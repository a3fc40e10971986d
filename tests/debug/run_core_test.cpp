// The run core on its own, without a window: a stop read into one value, breakpoints
// settled, and the wait's limits and giving up.
#include <gtest/gtest.h>

#include <string>

#include "chip/recording_bus.h"
#include "debug/breakpoints.h"
#include "debug/code_window_fixture.h"
#include "debug/run_core.h"
#include "debug/stub_chip.h"
#include "listing/listing_fixture.h"

namespace zintu::test {
namespace {

// Runs the debugger's start, wait, read and settle calls against a stubbed chip, so a test chooses
// the stop and checks the resulting report. A test queues its stop with on_start before starting
// the chip, because the stub delivers it during the start itself. The wait's result then feeds
// read_stop, and settle_on_stop adjusts that same report. The later tests queue nothing, so the
// chip stays silent and the wait must end by its own rules.
class RunCore : public ListingTest {
protected:
    RunCore() { EXPECT_EQ(load(straight_moves(4)), 1); }  // moves on lines 3-6, INT 1 on 7

    StopReport run_to_stop(RunMode mode) {
        start_chip(mode);
        StopReport stop = read_stop(wait_for_chip_stop(WaitRules{}));
        settle_on_stop(stop);
        return stop;
    }

    // Declared before recorder, which wraps it: the stub has to exist first and be destroyed last.
    StubChip chip{h.machine()};
    RecordingBus recorder{chip};
};

TEST_F(RunCore, ABreakpointStopStandsOnItsLineAndTheBreakpointIsGone) {
    // Taken before the toggle, so the last check can show that settling restores the line's text.
    std::string text = line_text(4);
    ASSERT_EQ(toggle_breakpoint(4), 0);
    // DSP is left 8 bytes past the planted interrupt, as if the chip had already fetched it;
    // settling has to take those 8 bytes off again.
    chip.on_start(StubChip::interrupt_with(physical_of_line(4) + 8, 0xFFFFFFFF));
    StopReport stop = run_to_stop(RunMode::full_run);
    EXPECT_EQ(stop.wait_end, WaitEnd::stopped);
    ASSERT_EQ(stop.passes.size(), 1u);
    EXPECT_TRUE(stop.passes[0].breakpoint);
    EXPECT_TRUE(stop.causes.dma_interrupt);
    EXPECT_FALSE(stop.causes.scsi_interrupt);
    EXPECT_TRUE(stop.causes.breakpoint);
    EXPECT_EQ(stop.dsps, 0xFFFFFFFFu);
    EXPECT_EQ(stop.dsp, physical_of_line(4)) << "moved back onto the planted instruction";
    EXPECT_EQ(stop.line, 4);
    EXPECT_EQ(stop.breakpoint_line, 4);
    EXPECT_FALSE(breakpoint_planted_at(line_code_address(4)));
    EXPECT_EQ(line_text(4), text);
}

TEST_F(RunCore, AScriptsOwnInterruptLeavesDspWhereTheChipPutIt) {
    chip.on_start(StubChip::interrupt_with(physical_of_line(7) + 8, 1));
    StopReport stop = run_to_stop(RunMode::full_run);
    EXPECT_TRUE(stop.causes.dma_interrupt);
    EXPECT_FALSE(stop.causes.breakpoint);
    EXPECT_EQ(stop.dsps, 1u);
    EXPECT_EQ(stop.dsp, physical_of_line(7) + 8);
    EXPECT_EQ(stop.line, 8) << "END OF SCRIPTS follows INT 1";
    EXPECT_EQ(stop.breakpoint_line, 0);
}

TEST_F(RunCore, AScsiStopGathersSstat0AndNoDmaCause) {
    chip.on_start(StubChip::scsi_stop(physical_of_line(5), 0x04));
    StopReport stop = run_to_stop(RunMode::single_step);
    EXPECT_TRUE(stop.causes.scsi_interrupt);
    EXPECT_FALSE(stop.causes.dma_interrupt);
    EXPECT_EQ(stop.sstat0 & 0x04, 0x04);
    EXPECT_EQ(stop.line, 5);
}

TEST_F(RunCore, AReRaisedInterruptIsReadFourTimesUnlessTheObserverEndsThePasses) {
    // Every DSTAT read raises the cause again, so the interrupt never clears and only read_stop's
    // own bound of four passes ends the reading.
    chip.reraised_dma_causes = 0x04;
    chip.on_start(StubChip::interrupt_with(physical_of_line(3), 2));
    start_chip(RunMode::full_run);
    EXPECT_EQ(read_stop(wait_for_chip_stop(WaitRules{})).passes.size(), 4u);
    int told = 0;
    // Needs no new start, since the last DSTAT read left the cause raised. The observer returns
    // true at 1 and false at 2, and the refused pass still counts in the report.
    StopReport stop = read_stop(WaitEnd::stopped, [&](const StopPass&) { return ++told < 2; });
    EXPECT_EQ(told, 2);
    EXPECT_EQ(stop.passes.size(), 2u);
}

TEST_F(RunCore, GivingUpOnASilentChipAbortsItAfterTheFrontEndIsTold) {
    int asked = 0;
    WaitRules rules;
    rules.give_up = [&] { return ++asked == 3; };
    // Drops the writes made by the start, so the exact match below holds only if this runs before
    // the abort's two writes.
    rules.before_abort = [&] { recorder.clear(); };
    start_chip(RunMode::full_run);  // nothing prepared: the chip never stops
    EXPECT_EQ(wait_for_chip_stop(rules), WaitEnd::aborted);
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(recorder.writes(), "w21=80 w21=00");
}

// The wait's clock: a chip that executes one instruction per pass spent.
uint64_t passes_spent = 0;
void spend_counted(uint32_t passes) { passes_spent += passes; }

struct LimitCase {
    const char* name;
    uint64_t max_instructions, max_units;
    WaitEnd end;
    uint64_t spent;  // never more than the limit
};

class WaitLimit : public RunCore, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(WaitLimit, EndsExactlyAtItsLimitAndAbortsTheChip) {
    // The count outlives a test case: without the reset, 15,000 passes after a case of 25,000
    // would read as 40,000.
    passes_spent = 0;
    WaitRules rules;
    rules.instructions = [] { return passes_spent; };
    rules.max_instructions = GetParam().max_instructions;
    rules.max_units = GetParam().max_units;
    rules.spend_passes = spend_counted;
    start_chip(RunMode::full_run);
    recorder.clear();
    EXPECT_EQ(wait_for_chip_stop(rules), GetParam().end);
    EXPECT_EQ(passes_spent, GetParam().spent);
    EXPECT_NE(recorder.writes().find("w21=80 w21=00"), std::string::npos) << recorder.writes();
}

// One pass counts as one instruction and one time unit, so equal limits of 7,000 are reached
// together and the instruction limit is the one reported. A limit of 0 ends the wait before any
// pass is spent, yet the chip is still aborted.
INSTANTIATE_TEST_SUITE_P(RunCore, WaitLimit,
                         ::testing::Values(LimitCase{"Instructions", 25'000, no_limit, WaitEnd::instruction_limit, 25'000},
                                           LimitCase{"Time", no_limit, 15'000, WaitEnd::time_limit, 15'000},
                                           LimitCase{"InstructionsFirst", 7'000, 7'000, WaitEnd::instruction_limit, 7'000},
                                           LimitCase{"NoneLeft", 0, no_limit, WaitEnd::instruction_limit, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zintu::test
