// The starts of the code window: the register writes of each, the slow run and its
// pace, the keyed and SIGP runs, the loop run.
#include <gtest/gtest.h>

#include "chip/register_file.h"
#include "chip/register_table.h"
#include "debug/code_window.h"
#include "debug/code_window_fixture.h"
#include "debug/run_control.h"
#include "listing/loaded_listing.h"
#include "sim/engine/siop.h"

namespace zintu::test {
namespace {

namespace dstat = sim::dstat_bit;
constexpr uint32_t breakpoint_vector = 0xFFFFFFFF;

struct StartCase {
    const char* name;
    const char* reset_extra;  // appended to the reset file: DCNTL's bits before the start
    char key;
    const char* writes;       // DCNTL and ISTAT writes of the start, in order
};

class StartWrites : public CodeWindowTest, public ::testing::WithParamInterface<StartCase> {};

// Each start is met by an illegal-instruction stop, which ends a slow run at once.
TEST_P(StartWrites, AreExactAndInOrder) {
    const StartCase& p = GetParam();
    add_to_reset_file(p.reset_extra);
    open_on(straight_moves(4));
    cursor_to(3).key('d');
    chip.on_start([](sim::Siop& s) { StubChip::interrupt_with(address_of(4), 0, dstat::illegal_instruction)(s); });
    check([&] { recorder.clear(); }).key(p.key);
    if (p.key == 'k' || p.key == 'p') key('x');  // the run's own prompt
    check([&] { EXPECT_EQ(dcntl_and_istat_writes(recorder), p.writes); });
    key('x');  // the DMA interrupt's box
    run();
    EXPECT_EQ(chip.starts, 1);
}

INSTANTIATE_TEST_SUITE_P(Starts, StartWrites, ::testing::Values(
    StartCase{"Step", "", 's', "DCNTL=10 DCNTL=14"},
    StartCase{"SlowRun", "", 'w', "DCNTL=10 DCNTL=14"},
    StartCase{"SlowRunNext", "", 'f', "DCNTL=14"},
    StartCase{"Run", "", 'r', "DCNTL=10 DCNTL=00 DCNTL=04"},
    StartCase{"KeyedRun", "", 'k', "DCNTL=10 DCNTL=00 DCNTL=04"},
    StartCase{"SigpRun", "", 'p', "DCNTL=10 DCNTL=00 DCNTL=04 ISTAT=20"},
    // Steps keep DCNTL's other bits (the start bit is cleared first, except by F); runs
    // write whole values.
    StartCase{"StepKeepsOtherBits", "DCNTL = 0xC8;\n", 's', "DCNTL=d8 DCNTL=dc"},
    StartCase{"SlowRunNextKeepsOtherBits", "DCNTL = 0xC8;\n", 'f', "DCNTL=dc"},
    StartCase{"RunWritesWholeValues", "DCNTL = 0xC8;\n", 'r', "DCNTL=10 DCNTL=00 DCNTL=04"}),
    [](const auto& info) { return std::string(info.param.name); });

struct PromptCase {
    const char* name;
    char key;
    const char* prompt;
};

class RunPrompt : public CodeWindowTest, public ::testing::WithParamInterface<PromptCase> {};

// The chip is already running while the prompt waits; polling starts after its key.
TEST_P(RunPrompt, ComesAfterTheStartAndBeforeThePolling) {
    open_on(straight_moves(4));
    cursor_to(3).key('d');
    chip.on_start([](sim::Siop& s) { StubChip::single_step_to(address_of(5))(s); });
    key(GetParam().key).check([&] {
        EXPECT_EQ(box_text(), GetParam().prompt);
        EXPECT_EQ(h.attr_at(box_row, box_col), 0x0A);
        EXPECT_EQ(chip.starts, 1);
        EXPECT_EQ(marker_line(), 3);  // not analysed yet: still where D put it
    });
    key('x');
    run();
    EXPECT_EQ(marker_line(), 5);
}

INSTANTIATE_TEST_SUITE_P(Runs, RunPrompt, ::testing::Values(
    PromptCase{"Keyed", 'k', "Executing Key'd Run;\nPress any Key to begin interrupt polling"},
    PromptCase{"Sigp", 'p', "Press any Key to Set SIGP bit in ISTAT regigster"}),
    [](const auto& info) { return std::string(info.param.name); });

class SlowRun : public CodeWindowTest {
protected:
    SlowRun() {
        open_on(straight_moves(20));
        cursor_to(3).key('d');
    }
};

TEST_F(SlowRun, StepsOnWhileEachStepIsPlainAndStopsOnAKeyThatIsThenACommand) {
    plain_steps(12);
    key('w');
    h.when([&] { return chip.starts == 5; }, key::esc, "five steps");
    run();
    EXPECT_EQ(chip.starts, 5);
    EXPECT_EQ(code_window.exec_line, 8);
    EXPECT_EQ(h.text(13, 15, 49), "Use cursor keys to highlight, Enter key to select");  // Esc left
}

TEST_F(SlowRun, EachStepIsShownAndCostsItsPauseInChipTime) {
    plain_steps(12);
    int shown_before = 0;
    uint64_t time_before = 0;
    check([&] {
        shown_before = h.console().times_shown;
        time_before = h.machine().now();
    });
    key('w');
    h.when([&] { return chip.starts == 6; }, letter_key('x'), "six steps");
    check([&] {
        EXPECT_GE(h.console().times_shown - shown_before, 5);
        EXPECT_GE(h.machine().now() - time_before, 6u * 65534u);  // SPEED 1 from zt00.rst
        EXPECT_EQ(h.console().seconds_slept, 0);
    });
    run();
}

TEST_F(SlowRun, AStepThatIsNotPlainEndsItAfterItsMessage) {
    plain_steps(2);
    chip.on_start([](sim::Siop& s) { StubChip::interrupt_with(s.reg32(sim::siop_offset::DSP) + 8, 1)(s); });
    plain_steps(5);
    key('w');
    h.when_on_screen("DMA Interrupt received", letter_key('x'));
    run();
    EXPECT_EQ(chip.starts, 3);
    EXPECT_EQ(marker_line(), 6);
}

struct PaceCase {
    const char* name;
    int16_t speed;
    uint64_t loop_passes;
    int seconds;
};

class SlowRunPace : public ::testing::TestWithParam<PaceCase> {};

TEST_P(SlowRunPace, FollowsTheSpeedSetting) {
    Harness h;
    uint64_t before = h.machine().now();
    pace_slow_run(GetParam().speed);
    EXPECT_EQ(h.console().seconds_slept, GetParam().seconds);
    EXPECT_EQ(h.machine().now() - before, GetParam().loop_passes + uint64_t(GetParam().seconds) * 1'000'000);
}

INSTANTIATE_TEST_SUITE_P(Speeds, SlowRunPace, ::testing::Values(
    PaceCase{"Zero", 0, 0, 0}, PaceCase{"One", 1, 65534, 0}, PaceCase{"Nine", 9, 65526, 0},
    PaceCase{"Ten", 10, 0, 0}, PaceCase{"Eleven", 11, 0, 1}, PaceCase{"Twelve", 12, 0, 2},
    PaceCase{"Fifteen", 15, 0, 5}, PaceCase{"Forty", 40, 0, 5}, PaceCase{"Negative", -1, 0, 5}),
    [](const auto& info) { return std::string(info.param.name); });

// What a terminal would wait: about 10 ms a step at SPEED 1 to 9, nothing at 0.
TEST(SlowRunRealPause, IsAboutTenMillisecondsAStepBelowTen) {
    for (int16_t speed : {0, 1, 9}) {
        Harness h;
        for (int step = 0; step < 100; ++step) pace_slow_run(speed);
        long expected = speed == 0 ? 0 : 1000;
        EXPECT_NEAR(h.console().ms_paused, expected, 2) << "SPEED " << speed;
    }
}

TEST_F(SlowRun, SpeedFromTheResetFileSleepsPerStep) {
    add_to_reset_file("SPEED = 12;\n");
    chip.on_start([](sim::Siop& s) { StubChip::interrupt_with(s.reg32(sim::siop_offset::DSP) + 8, 0, dstat::illegal_instruction)(s); });
    key('w').key('x');
    run();
    EXPECT_EQ(register_files.poll_speed, 12);
    EXPECT_EQ(h.console().seconds_slept, 2);
}

class LoopRun : public CodeWindowTest {
protected:
    LoopRun() {
        open_on(straight_moves(6));
        cursor_to(3).key('d');
        cursor_to(6).key('b');  // the cursor goes on from 3 to 8: the loop's last move
    }
    // Every iteration ends on the breakpoint at line 8.
    void iterations_end_on_the_breakpoint(int count) {
        for (int k = 0; k < count; ++k)
            chip.on_start([this, k](sim::Siop& s) {
                loop_window_at_start.push_back(h.text(2, 40, 30));
                dsp_at_start.push_back(s.reg32(sim::siop_offset::DSP));
                StubChip::interrupt_with(address_of(8) + 8, breakpoint_vector)(s);
            });
    }
    std::vector<std::string> loop_window_at_start;
    std::vector<uint32_t> dsp_at_start;
};

TEST_F(LoopRun, RunsSilentlyUntilAKeyThenReportsTheLastStopAsARun) {
    iterations_end_on_the_breakpoint(10);
    key('l');
    h.when([&] { return chip.starts == 3; }, letter_key('x'), "three iterations");
    check([&] { EXPECT_EQ(box_text().substr(0, 41), "  *** Software Breakpoint encountered ***"); });
    key('y');
    run();
    EXPECT_EQ(chip.starts, 4);  // the key was met before the fourth, which still ran
    ASSERT_EQ(loop_window_at_start.size(), 4u);
    EXPECT_EQ(loop_window_at_start[0], "Loop Iteration = 1            ");
    EXPECT_EQ(loop_window_at_start[3], "Loop Iteration = 3            ");
    EXPECT_EQ(dsp_at_start[1], address_of(3));  // later iterations restart where D loaded
    EXPECT_EQ(dsp_at_start[3], address_of(3));
    EXPECT_EQ(marker_line(), 8);
    EXPECT_NE(text_of(8).substr(0, 3), "***");  // removed after the final stop
    EXPECT_EQ(code_window.loop_counter, 0);
    EXPECT_EQ(h.text(2, 40, 30).find("Loop"), std::string::npos);  // its window closed
}

TEST_F(LoopRun, AScsiInterruptShowsItsMessageAndEndsTheLoop) {
    iterations_end_on_the_breakpoint(2);
    chip.on_start([](sim::Siop& s) { StubChip::scsi_stop(address_of(5), sim::sstat0_bit::selection_timeout)(s); });
    iterations_end_on_the_breakpoint(5);
    key('l');
    h.when_on_screen("SCSI Interrupt received", letter_key('x'));
    run();
    EXPECT_EQ(chip.starts, 3);
    EXPECT_EQ(marker_line(), 5);
    EXPECT_EQ(text_of(8).substr(0, 3), "***");  // never stopped on: still planted
}

// With no D in this opening, the restart address is unknown: L refuses, starting nothing.
TEST_F(CodeWindowTest, LoopRunBeforeAnyDInThisOpeningRefuses) {
    open_on(straight_moves(4));
    cursor_to(3).key('d');
    keys({key::esc}).h.press(letter_key('w')).press(key::enter);  // leave and reopen the code window
    key('l').check([&] {
        EXPECT_EQ(box_text(), "ERROR:\nNo DSP load yet: put the cursor on the line\nto loop from and press D first.");
    });
    key('x');
    run();
    EXPECT_EQ(chip.starts, 0);
    EXPECT_EQ(marker_line(), 3);  // exec_line survives the reopening
}

TEST_F(CodeWindowTest, LoopRunAfterAChipResetNeedsANewD) {
    open_on(straight_moves(4));
    cursor_to(3).key('d').key('c').key('c');
    key('l').check([&] { EXPECT_EQ(box_text().substr(0, 22), "ERROR:\nNo DSP load yet"); });
    key('x');
    run();
    EXPECT_EQ(chip.starts, 0);
}

} // namespace
} // namespace zintu::test
