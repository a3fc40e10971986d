// The run core on its own, without a window: a stop read into one value, breakpoints
// settled, and the wait's limits and giving up.
#include <gtest/gtest.h>

#include <string>

#include "chip/recording_bus.h"
#include "chip/stop_causes.h"
#include "debug/breakpoints.h"
#include "debug/code_window_fixture.h"
#include "debug/run_core.h"
#include "debug/stub_chip.h"
#include "listing/listing_fixture.h"

namespace zintu::test {
namespace {

// Fixture for the tests below: a listing is loaded and the chip is a stub, so each stop is
// whatever the test prepared with chip.on_start before starting.
class RunCore : public ListingTest {
protected:
    // EXPECT rather than ASSERT, because ASSERT's return does not compile in a constructor; after
    // a failed load the test body therefore still runs.
    RunCore() { EXPECT_EQ(load(straight_moves(4)), 1); }  // moves on lines 3-6, INT 1 on 7

    // The whole sequence in the order it depends on: start, wait, read the causes, then settle.
    // Settling changes the report in place, so the returned dsp may differ from where the chip
    // stopped.
    StopReport run_to_stop(RunMode mode) {
        start_chip(mode);
        StopReport stop = read_stop(wait_for_chip_stop(WaitRules{}));
        settle_on_stop(stop);
        return stop;
    }

    // Declaration order matters: recorder is built from chip, so chip has to come first.
    StubChip chip{h.machine()};
    RecordingBus recorder{chip};
};

TEST_F(RunCore, ABreakpointStopStandsOnItsLineAndTheBreakpointIsGone) {
    // Taken before the breakpoint is planted, since planting changes the line's text; the last
    // check compares against it.
    std::string text = line_text(4);
    ASSERT_EQ(toggle_breakpoint(4), 0);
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
    // Same 8-byte advance as with a breakpoint, but vector 1 is not the breakpoint's 0xFFFFFFFF,
    // so settling must leave DSP alone.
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
    // Masked, so that further SSTAT0 bits would not fail the test.
    EXPECT_EQ(stop.sstat0 & 0x04, 0x04);
    EXPECT_EQ(stop.line, 5);
}

TEST_F(RunCore, AReRaisedInterruptIsReadFourTimesUnlessTheObserverEndsThePasses) {
    // The stub raises this cause again after it is read, so reading until nothing is pending would
    // never end; four passes is the cap.
    chip.reraised_dma_causes = 0x04;
    chip.on_start(StubChip::interrupt_with(physical_of_line(3), 2));
    start_chip(RunMode::full_run);
    EXPECT_EQ(read_stop(wait_for_chip_stop(WaitRules{})).passes.size(), 4u);
    int told = 0;
    // The observer is called once per pass and returns true to go on. It returns true at told = 1
    // and false at told = 2, and the pass that ended the reading is still kept, giving two.
    StopReport stop = read_stop(WaitEnd::stopped, [&](const StopPass&) { return ++told < 2; });
    EXPECT_EQ(told, 2);
    EXPECT_EQ(stop.passes.size(), 2u);
}

TEST_F(RunCore, GivingUpOnASilentChipAbortsItAfterTheFrontEndIsTold) {
    int asked = 0;
    WaitRules rules;
    rules.give_up = [&] { return ++asked == 3; };
    // Runs after the decision to give up and before the abort, so the recorder then holds the
    // abort's writes and nothing from the start or the wait.
    rules.before_abort = [&] { recorder.clear(); };
    start_chip(RunMode::full_run);  // nothing prepared: the chip never stops
    EXPECT_EQ(wait_for_chip_stop(rules), WaitEnd::aborted);
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(recorder.writes(), "w21=80 w21=00");
}

// The wait's clock: a chip that executes one instruction per pass spent.
uint64_t passes_spent = 0;
// Stands in for time passing: the same counter serves as the instruction count, so one pass is one
// instruction and one unit. It is global, so each case must reset it.
void spend_counted(uint32_t passes) { passes_spent += passes; }

struct LimitCase {
    const char* name;
    uint64_t max_instructions, max_units;
    WaitEnd end;
    uint64_t spent;  // never more than the limit
};

class WaitLimit : public RunCore, public ::testing::WithParamInterface<LimitCase> {};

// Spending must stop on the limit itself, so a last portion larger than what remains has to be cut
// down.
TEST_P(WaitLimit, EndsExactlyAtItsLimitAndAbortsTheChip) {
    passes_spent = 0;
    WaitRules rules;
    rules.instructions = [] { return passes_spent; };
    rules.max_instructions = GetParam().max_instructions;
    rules.max_units = GetParam().max_units;
    rules.spend_passes = spend_counted;
    start_chip(RunMode::full_run);
    // Drops the start's own writes, leaving those of the wait and its abort.
    recorder.clear();
    EXPECT_EQ(wait_for_chip_stop(rules), GetParam().end);
    EXPECT_EQ(passes_spent, GetParam().spent);
    EXPECT_NE(recorder.writes().find("w21=80 w21=00"), std::string::npos) << recorder.writes();
}

// With both limits at 7,000 they are reached together and the instruction limit is the one
// reported. A limit of 0 ends the wait before a single pass is spent.
INSTANTIATE_TEST_SUITE_P(RunCore, WaitLimit,
                         ::testing::Values(LimitCase{"Instructions", 25'000, no_limit, WaitEnd::instruction_limit, 25'000},
                                           LimitCase{"Time", no_limit, 15'000, WaitEnd::time_limit, 15'000},
                                           LimitCase{"InstructionsFirst", 7'000, 7'000, WaitEnd::instruction_limit, 7'000},
                                           LimitCase{"NoneLeft", 0, no_limit, WaitEnd::instruction_limit, 0}),
                         [](const auto& info) { return std::string(info.param.name); });


// What the report says of each kind of stop, and where DSP is settled. straight_moves(4):
// moves on lines 3-6, INT 1 on line 7, END OF SCRIPTS on line 8.
struct ReportCase {
    const char* name;
    int past_line;  // DSP stands 8 bytes past this line's code (4 for half an instruction)
    uint32_t dsp_offset;
    uint32_t vector;
    // A nonzero scsi selects the SCSI stop in the test body; dma then holds the DSTAT causes
    // raised beside it.
    uint8_t dma, scsi;
    // Decides whether vector 0xFFFFFFFF on an ordinary line counts as a planted breakpoint.
    StopInstructions whose;
    // alone is expected only for a script's own interrupt instruction with no other cause beside
    // it; END OF SCRIPTS does not qualify.
    bool interrupt_instruction, end_of_scripts, alone;
    int raised_by;          // 0: none
    // 0 means DSP is expected exactly where the chip left it.
    int settled_line;       // DSP settled at this line's code, plus settled_offset
    uint32_t settled_offset;
};

constexpr uint8_t int_bit = stop_cause::dstat_interrupt_instruction;
constexpr StopInstructions batch = StopInstructions::end_of_scripts_only, debugger = StopInstructions::breakpoints;

const ReportCase report_cases[] = {
    {"OwnInterrupt", 7, 8, 1, int_bit, 0, batch, true, false, true, 7, 7, 8},
    {"EndOfScripts", 8, 8, 0xFFFFFFFF, int_bit, 0, batch, true, true, false, 8, 8, 0},
    {"OwnInterruptWithTheBreakpointsVectorInABatchRun", 7, 8, 0xFFFFFFFF, int_bit, 0, batch, true, false, true, 7, 7, 8},
    {"OwnInterruptWithTheBreakpointsVectorInTheDebugger", 7, 8, 0xFFFFFFFF, int_bit, 0, debugger, true, false, true, 7, 7, 0},
    {"InterruptWithAReselectionBeside", 7, 8, 1, int_bit, 0x10, batch, true, false, false, 7, 7, 8},
    {"InterruptWithTheStepBeside", 7, 8, 1, int_bit | stop_cause::dstat_single_step, 0, batch, true, false, false, 7, 7, 8},
    {"PhaseMismatch", 4, 8, 0, 0, 0x80, batch, false, false, false, 4, 5, 0},
    {"IllegalInstruction", 4, 8, 0, stop_cause::dstat_illegal_instruction, 0, batch, false, false, false, 4, 5, 0},
    {"InsideAnInstruction", 4, 4, 0, stop_cause::dstat_illegal_instruction, 0, batch, false, false, false, 0, 0, 0},
};

class StopKinds : public RunCore, public ::testing::WithParamInterface<ReportCase> {};

TEST_P(StopKinds, AreToldByTheReportAlone) {
    const ReportCase& c = GetParam();
    uint32_t dsp = physical_of_line(c.past_line) + c.dsp_offset;
    // scsi_stop is given no vector, so DSPS is set separately. Capturing by reference works
    // because the handler runs while this test's locals are alive.
    if (c.scsi != 0) chip.on_start([&](sim::Siop& s) {
        s.set_reg32(sim::siop_offset::DSPS, c.vector);
        StubChip::scsi_stop(dsp, c.scsi, c.dma)(s);
    });
    else chip.on_start(StubChip::interrupt_with(dsp, c.vector, c.dma));
    start_chip(RunMode::full_run);
    StopReport stop = read_stop(wait_for_chip_stop(WaitRules{}));
    // Called directly instead of through run_to_stop, which has no way to pass whose.
    settle_on_stop(stop, c.whose);
    EXPECT_EQ(stop.causes.interrupt_instruction, c.interrupt_instruction);
    EXPECT_EQ(stop.vector(), c.interrupt_instruction ? std::optional<uint32_t>(c.vector) : std::nullopt);
    EXPECT_EQ(stop.causes.end_of_scripts, c.end_of_scripts);
    EXPECT_EQ(stop.interrupt_alone(), c.alone);
    EXPECT_EQ(stop.raised_by.line, c.raised_by);
    if (c.raised_by != 0) {
        EXPECT_EQ(stop.raised_by.address, physical_of_line(c.raised_by));
        EXPECT_EQ(stop.raised_by.size, 8u);
    }
    uint32_t settled = c.settled_line != 0 ? physical_of_line(c.settled_line) + c.settled_offset : dsp;
    EXPECT_EQ(stop.dsp, settled);
}

INSTANTIATE_TEST_SUITE_P(RunCore, StopKinds, ::testing::ValuesIn(report_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RunCore, AMemoryMoveThatRaisesAStopIsTwelveBytes) {
    Listing l;
    l.data("00000000", "start:")
        .move("00000000", "C0000004", "00030000", "00040000", "MOVE MEMORY 4, 0x30000, 0x40000")
        .code("0000000C", "98080000", "00000001", "INT 1");
    ASSERT_EQ(load(l), 1);
    // The move starts at 0 and ends at 0x0C. Assuming 8 bytes would look for an instruction at
    // offset 4, where none begins, so the real size must be used.
    chip.on_start(StubChip::interrupt_with(physical_of_line(2) + 12, 0, stop_cause::dstat_illegal_instruction));
    StopReport stop = run_to_stop(RunMode::full_run);
    EXPECT_EQ(stop.raised_by.line, 2);
    EXPECT_EQ(stop.raised_by.size, 12u);
}

TEST_F(RunCore, AnAbortedChipWasRaisedByNoInstruction) {
    start_chip(RunMode::full_run);  // nothing prepared: the chip never stops
    WaitRules rules;
    // A limit of 0 against a count of 0 is met at once, so the wait ends by aborting and no
    // instruction may be named as the cause.
    rules.max_instructions = 0;
    rules.instructions = [] { return uint64_t(0); };
    StopReport stop = read_stop(wait_for_chip_stop(rules));
    EXPECT_EQ(stop.wait_end, WaitEnd::instruction_limit);
    EXPECT_EQ(stop.raised_by.line, 0);
}

} // namespace
} // namespace zintu::test
