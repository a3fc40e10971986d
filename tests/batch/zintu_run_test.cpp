// The zintu-run command on the example and on small assembled scripts: the report, the
// exit status of each kind of end, and the same output for the same run.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "batch/zintu_run_fixture.h"

namespace zintu::test {
namespace {

// Status 0 needs both a script interrupt and the vector named by --expect-int. DSTAT=0x84 has bits
// 7 and 2 set, which are the two lines "(7) DMA FIFO Empty" and "(2) SCRIPT interrupt instruction
// received" that the report must spell out.
TEST_F(ZintuRun, DemoEndsOnItsInterruptOne) {
    ToolRun r = run(demo_ + " --expect-int 1");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(contains(r.out, "DMA Interrupt received\nDSTAT=0x84\n 1  = (7) DMA FIFO Empty\n")) << r.out;
    EXPECT_TRUE(contains(r.out, " 1  = (2) SCRIPT interrupt instruction received\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "SSTAT0=0x00\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "line 51: bad_status:\nDSPS=0x00000001\n")) << r.out;  // DSP past the INT
    EXPECT_TRUE(contains(r.out, "\nSRTCHA = 0x00030000;\n")) << r.out;

    // Another vector than the one expected is another stop; none expected, any INT does.
    EXPECT_EQ(run(demo_ + " --expect-int 2").status, 1);
    EXPECT_EQ(run(demo_).status, 0);
}

// The whole of stdout is compared, so nothing that varies between runs, such as a clock time, may
// enter the report. Both runs share one folder, so a file left behind by the first must not change
// the second either.
TEST_F(ZintuRun, TheSameRunGivesTheSameOutput) {
    ToolRun first = run(demo_ + " --expect-int 1");
    ToolRun second = run(demo_ + " --expect-int 1");
    EXPECT_EQ(first.out, second.out);
}

// If the selection went through or were skipped, the script would reach INT 1 and the status would
// be 0. Status 1 therefore shows that the run ended at the SELECT. SSTAT0=0x20 is bit 5, the
// timeout line of the report.
TEST_F(ZintuRun, SelectingAnEmptyIdIsASelectionTimeout) {
    assemble_to("EMPTY.LIS",
                "start:\n"
                "SELECT ATN 3, start\n"
                "INT 1\n");
    ToolRun r = run("EMPTY.LIS --expect-int 1");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(contains(r.out, "SCSI Interrupt received\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "SSTAT0=0x20\n")) << r.out;
    EXPECT_TRUE(contains(r.out, " 1  = (5) SCSI bus Timeout\n")) << r.out;
}

TEST_F(ZintuRun, AScriptThatLoopsForeverMeetsTheInstructionLimit) {
    assemble_to("LOOP.LIS", "start:\nMOVE SRTCHB0 + 1 TO SRTCHB0\nJUMP start\n");
    ToolRun r = run("LOOP.LIS --max-instructions 1001");
    EXPECT_EQ(r.status, 124) << r.out;
    // rfind with position 0 can match only at the very start, so this is a "starts with" check.
    // The text stops after "10" to leave the exact count open: 1001 or 1002 passes, 2001 does not.
    EXPECT_EQ(r.out.rfind("Instruction limit reached: the chip was aborted after 10", 0), 0u) << r.out;
    EXPECT_TRUE(contains(r.out, " 1  = (4) Aborted\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "line 2: MOVE SRTCHB0 + 1 TO SRTCHB0\n") || contains(r.out, "line 3: JUMP start\n"))
        << r.out;
}

// No limit is given on the command line, so a plain run must bring a time limit of its own. The
// status is 124 here as for the instruction limit; only the text tells the two apart.
TEST_F(ZintuRun, AScriptThatWaitsForeverMeetsTheTimeLimit) {
    assemble_to("WAIT.LIS", "start:\nWAIT RESELECT start\n");
    ToolRun r = run("WAIT.LIS");
    EXPECT_EQ(r.status, 124) << r.out;
    EXPECT_TRUE(contains(r.out, "Time limit reached")) << r.out;
}

// Each way to go wrong has its own vector. Starting at the first label gives INT 1, and a register
// file that was not applied leaves SFBR other than 0x5A and gives INT 3. Only the right start with
// SRTCHB0 = 0x5A reaches INT 2.
TEST_F(ZintuRun, StartsAtALabelAfterARegisterFile) {
    assemble_to("TWO.LIS",
                "start:\n"
                "INT 1\n"
                "second:\n"
                "MOVE SRTCHB0 TO SFBR\n"
                "INT 2, IF 0x5A\n"
                "INT 3\n");
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the tool opens it.
    std::ofstream("regs.txt") << "SRTCHB = 0x5a;\n";
    ToolRun r = run("TWO.LIS --start second --registers regs.txt --expect-int 2");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // A label the listing does not have counts as a bad argument, status 2, not as a failed run.
    EXPECT_EQ(run("TWO.LIS --start third").status, 2);
}

// Running off the end is a failure of its own unless the run expects that vector.
TEST_F(ZintuRun, RunningOffTheEndStopsOnEndOfScripts) {
    assemble_to("END.LIS", "start:\nMOVE 1 TO SRTCHB0\n");
    ToolRun r = run("END.LIS");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(contains(r.out, "\nran off the end of the script: END OF SCRIPTS reached")) << r.out;
    // The vector to expect is the DSPS value of the report, 0xffffffff. With it named, the same
    // end becomes status 0.
    EXPECT_EQ(run("END.LIS --expect-int 0xFFFFFFFF").status, 0);
    EXPECT_TRUE(contains(r.out, "  *** Software Breakpoint encountered ***\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "line 3: END OF SCRIPTS\nDSPS=0xffffffff\n")) << r.out;
}

// Status 3 covers an input file that is missing or is no listing, and a register file that cannot
// be opened even though the listing itself is good.
TEST_F(ZintuRun, FilesThatCannotBeLoaded) {
    ToolRun r = run("MISSING.LIS");
    EXPECT_EQ(r.status, 3);
    EXPECT_TRUE(contains(r.err, "zintu-run: MISSING.LIS cannot be loaded:\n")) << r.err;
    EXPECT_TRUE(contains(r.err, "ERROR: Can't find file=MISSING.LIS")) << r.err;

    std::ofstream("NOTES.LIS") << "shopping list\n";
    EXPECT_EQ(run("NOTES.LIS").status, 3);
    EXPECT_EQ(run(demo_ + " --registers nowhere.txt").status, 3);
}

// DEMO.LIS is given without its folder and does not stand in the test's own, so loading it would
// end in status 3. Status 2 shows that the arguments are judged before any file is loaded. The
// cases are no listing, an option without its value, a value that is no number, a limit of zero
// and an unknown option.
TEST_F(ZintuRun, BadArgumentsGiveTheUsage) {
    for (const char* args : {"", "--expect-int", "DEMO.LIS --expect-int x1", "DEMO.LIS --max-instructions 0",
                             "DEMO.LIS --frobnicate", "DEMO.LIS --start"}) {
        ToolRun r = run(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_TRUE(contains(r.err, "usage: zintu-run LISTING")) << args;
    }
}

TEST_F(ZintuRun, TraceAndDiskImageComeFromTheEnvironment) {
    ToolRun r = run(demo_ + " --expect-int 1", "ZINTU_TRACE=trace.txt ZINTU_DISK_IMAGE=disk.img");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(contains(read_file("trace.txt"), "INT")) << read_file("trace.txt").substr(0, 500);
    // Opening at the end makes tellg the file's size. If the file does not exist tellg gives -1,
    // so this one check covers both a missing and an empty image.
    std::ifstream disk("disk.img", std::ios::binary | std::ios::ate);
    EXPECT_GT(int64_t(disk.tellg()), 0);
}

// On Linux each write to /dev/full fails with "No space left on device". A lost trace leaves the
// exit status at 0, unlike a lost waveform.
TEST_F(ZintuRun, ATraceThatCannotBeWrittenIsNamedOnceAndTheRunGoesOn) {
    ToolRun r = run(demo_ + " --expect-int 1", "ZINTU_TRACE=/dev/full");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    const std::string line = "zintu-run: trace file /dev/full is incomplete: lost lines (No space left on device)\n";
    size_t at = r.err.find(line);
    ASSERT_NE(at, std::string::npos) << r.err;
    // The search starts behind the first message, so any second mention of the trace file fails
    // the test, whatever its wording.
    EXPECT_EQ(r.err.find("trace file", at + line.size()), std::string::npos) << r.err;
}

// A waveform that cannot be written is said once, and the run's status says it is not
// whole: 4, as for a report that cannot be written.
TEST_F(ZintuRun, AWaveformThatCannotBeWrittenIsSaidOnceAndIsStatusFour) {
    ToolRun r = run(demo_ + " --expect-int 1 --vcd /dev/full");
    EXPECT_EQ(r.status, 4) << r.out << r.err;
    const std::string line = "zintu-run: waveform file /dev/full is incomplete: lost changes (No space left on device)\n";
    EXPECT_EQ(count_of(r.err, line), 1u) << r.err;
    EXPECT_TRUE(contains(r.out, "DSPS=0x00000001\n")) << "the report is whole" << r.out;
    // The environment variable must act as --vcd does. The JSON report carries the exit status
    // itself, so the loss of the waveform has to be known before the report is written.
    ToolRun json = run(demo_ + " --report json", "ZINTU_VCD=/dev/full");
    EXPECT_EQ(json.status, 4);
    EXPECT_TRUE(contains(json.out, "\"status\": 4,")) << json.out;
}

} // namespace
} // namespace zintu::test
