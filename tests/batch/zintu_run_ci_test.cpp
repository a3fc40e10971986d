// zintu-run as CI runs it: bad arguments named, stops named by the line that raised
// them, an exact instruction limit, memory dumped and checked, JSON and JUnit reports,
// a folder of scripts with their own expectations run in parallel, and a report that
// cannot be written never read as success.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "batch/zintu_run_fixture.h"

namespace zintu::test {
namespace {

using ZintuRunCi = ZintuRun;

// Runs the zintu-run binary on small scripts and checks what a CI job sees of it: exit status,
// standard output, standard error and the report files. Each test writes its listings into the
// current folder with the fixture's assemble_to or a plain stream, starts the tool through run,
// and reads back the files it left. The exit statuses tie the tests together: 0 for a pass, 1 for
// a failed run or suite, 2 for a bad request, 3 for a listing that cannot be used, 4 for a report
// that cannot be written and 124 for the instruction limit. Expected line numbers count the lines
// of the script text in the same test, so editing a script moves them.
TEST_F(ZintuRunCi, BadArgumentsAreNamedByTheProgram) {
    struct Case {
        const char* args;
        const char* message;
    };
    // The messages are compared as prefixes, because the usage text follows them. '4000:0000'
    // fails for its missing length, and '0x40000=5' because one hex digit is only half a byte.
    for (const Case& c : {Case{"DEMO.LIS --expect-int -1", "zintu-run: --expect-int: '-1' is not a vector from 0 to 0xFFFFFFFF\n"},
                          Case{"DEMO.LIS --max-instructions 0", "zintu-run: --max-instructions: '0' is not a count of at least 1\n"},
                          Case{"DEMO.LIS -j 0", "zintu-run: -j: '0' is not a number of jobs from 1 to 4096\n"},
                          Case{"DEMO.LIS --report xml", "zintu-run: --report: 'xml' is not 'text' or 'json'\n"},
                          Case{"DEMO.LIS --dump 4000:0000", "zintu-run: --dump: '4000:0000' is not ADDR,LEN\n"},
                          Case{"DEMO.LIS --expect-bytes 0x40000=5", "zintu-run: --expect-bytes: '0x40000=5' has no whole bytes"},
                          Case{"DEMO.LIS --frobnicate", "zintu-run: unknown option --frobnicate\n"},
                          Case{"DEMO.LIS --start ''", "zintu-run: --start: an empty value\n"},
                          Case{"DEMO.LIS --expect-int ''", "zintu-run: --expect-int: an empty value\n"},
                          Case{"", "zintu-run: no listing to run\n"}}) {
        ToolRun r = run(c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << c.args << "\n" << r.err;
        EXPECT_TRUE(contains(r.err, "\nusage: zintu-run LISTING...")) << c.args;
    }
}

TEST_F(ZintuRunCi, WhatIsNoFileIsSaidSoWithoutTheScreensLines) {
    // The folder is created as FOLDER.LIS but asked for as FOLDER, so this case also covers a name
    // given without its extension.
    std::filesystem::create_directory("FOLDER.LIS");
    for (const char* name : {"/dev/null", "FOLDER"}) {
        ToolRun r = run(name);
        EXPECT_EQ(r.status, 3) << name;
        EXPECT_TRUE(contains(r.err, " is not a regular file\n")) << r.err;
        EXPECT_EQ(r.err.rfind("zintu-run: ", 0), 0u) << r.err;
    }
    ToolRun missing = run("MISSING.LIS");
    // The whole of standard error is compared, so an added warning or usage text would fail here.
    EXPECT_EQ(missing.err, "zintu-run: MISSING.LIS cannot be loaded:\n  ERROR: Can't find file=MISSING.LIS\n");

    ToolRun warned = run(demo_, "ZINTU_CARD_DMA=9");
    EXPECT_EQ(warned.err.rfind("zintu-run: ZINTU_CARD_DMA=9 is not a DMA channel", 0), 0u) << warned.err;
}

TEST_F(ZintuRunCi, TheStopIsNamedByTheLineThatRaisedIt) {
    assemble_to("DONE.LIS",
                "ABSOLUTE int_done = 0x30\n"
                "start:\n"
                "MOVE 0x5A TO SFBR\n"
                "done:\n"
                "INT int_done, IF 0x5A   ; finished\n"
                "INT 0x10\n");
    ToolRun r = run("DONE.LIS --expect-int 0x10");
    EXPECT_EQ(r.status, 1) << r.out;
    // The quoted line ends before its "; finished" comment: the report shows the instruction
    // without it.
    EXPECT_TRUE(contains(r.out, "\nstopped by line 5: INT int_done, IF 0x5A\nexpected 0x10, got 0x30\n")) << r.out;
    EXPECT_TRUE(contains(r.out, " line 6: INT 0x10\nDSPS=0x00000030\n")) << r.out;  // DSP stays past it
    EXPECT_EQ(run("DONE.LIS --expect-int 0x30").status, 0);
}

// A script's own INT 0xFFFFFFFF is an interrupt instruction, not the end of the script.
TEST_F(ZintuRunCi, AScriptsOwnLastVectorIsItsInterrupt) {
    assemble_to("OWN.LIS", "start:\nINT 0xFFFFFFFF\nINT 1\n");
    ToolRun r = run("OWN.LIS");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.rfind("DMA Interrupt received\n", 0), 0u) << r.out;
    EXPECT_TRUE(contains(r.out, "line 3: INT 1\nDSPS=0xffffffff\nstopped by line 2: INT 0xFFFFFFFF\n")) << r.out;
    EXPECT_FALSE(contains(r.out, "ran off the end")) << r.out;
}

// The limit holds whatever time the polls hand the chip, and the count is what ran.
TEST_F(ZintuRunCi, TheInstructionLimitIsExact) {
    assemble_to("LOOP.LIS", "start:\nMOVE SRTCHB0 + 1 TO SRTCHB0\nJUMP start\n");
    // The loop has two instructions, so odd counts stop after the MOVE and even ones after the
    // JUMP. Both sides of the loop are covered.
    for (int n : {1, 2, 7, 1000}) {
        ToolRun r = run("LOOP.LIS --max-instructions " + std::to_string(n));
        EXPECT_EQ(r.status, 124) << n;
        EXPECT_EQ(r.out.rfind("Instruction limit reached: the chip was aborted after " + std::to_string(n) + " instructions\n", 0),
                  0u)
            << r.out;
        char moves[64];
        // Of n instructions, (n + 1) / 2 are MOVEs: 7 gives 4, and 1000 gives 500. SRTCHB0 is one
        // byte and wraps without a carry into SRTCHB1, so 500 shows as 500 % 256 = 244, or
        // 0x000000f4.
        std::snprintf(moves, sizeof moves, "\nSRTCHB = 0x%08x;\n", (n + 1) / 2 % 256);
        EXPECT_TRUE(contains(r.out, moves)) << n << r.out;
    }
}

TEST_F(ZintuRunCi, MemoryIsDumpedAndCheckedAfterTheStop) {
    // The same memory is named in two ways: segment 0x4000 times 16 plus offset 8 is 0x40008. The
    // options are repeated, and both checks must hold; the hex digits may be in either case.
    ToolRun r = run(demo_ + " --dump inquiry_data,16 --dump 4000:0008,5 --expect-bytes 0x40008=5a494e5455" +
                    " --expect-bytes 4000:0008=5A494E54");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(contains(r.out, "\nmemory at 4000:0008 (0x00040008), 5 bytes:\n"
                                "00040008  5a 49 4e 54 55                                    |ZINTU|\n"))
        << r.out;
    EXPECT_TRUE(contains(r.out, "memory at inquiry_data (")) << r.out;

    // Only the last of the five bytes is wrong. The byte index counts from 0, so it is byte 4, at
    // 0x40008 + 4 = 0x4000c.
    ToolRun differs = run(demo_ + " --expect-bytes 4000:0008=5a494e5456");
    EXPECT_EQ(differs.status, 1);
    EXPECT_TRUE(contains(differs.out, "memory at 4000:0008 differs at byte 4 (0x0004000c): expected 0x56, got 0x55 "
                                      "(1 of 5 bytes differ)\n"))
        << differs.out;

}

// An ADDR that names nothing is the command line's fault: said before anything runs.
TEST_F(ZintuRunCi, AnAddressThatNamesNothingIsRefusedBeforeTheStart) {
    struct Case {
        const char* args;
        const char* message;
    };
    // The same mistake made in a script's own expect line; its message names the listing instead
    // of an option.
    assemble_to("OWN.LIS", "; expect: bytes nowhere=00\nstart:\nINT 1\n");
    // FFFF:FFFF is 0xFFFF0 + 0xFFFF = 0x10FFEF, beyond the last address 0xFFFFF. For 0xFFFFF,2 the
    // first byte still fits and the second does not, so the length has to count in the check.
    for (const Case& c : {Case{"--dump nosuch,4", "zintu-run: --dump: nosuch is no label or definition of the listing\n"},
                          Case{"--expect-bytes FFFF:FFFF=0001",
                               "zintu-run: --expect-bytes: FFFF:FFFF reaches past the PC's memory (the first MiB)\n"},
                          Case{"--dump 0xFFFFF,2", "zintu-run: --dump: 0xFFFFF reaches past the PC's memory (the first MiB)\n"}}) {
        // A trace left by the case before must not be taken for this run's.
        std::filesystem::remove("trace.txt");
        ToolRun named = run(demo_ + " " + c.args, "ZINTU_TRACE=trace.txt");
        EXPECT_EQ(named.status, 2) << c.args << named.out;
        // Equality instead of a prefix: unlike a malformed argument, an address that cannot be
        // resolved brings no usage text.
        EXPECT_EQ(named.err, c.message) << c.args;
        EXPECT_EQ(named.out, "") << c.args;
        EXPECT_FALSE(contains(read_file("trace.txt"), "MOVE")) << c.args << ": the script ran";  // the load's reset only
    }
    ToolRun own = run("OWN.LIS");
    EXPECT_EQ(own.status, 2);
    EXPECT_EQ(own.err, "zintu-run: OWN.LIS: expect: bytes nowhere is no label or definition of the listing\n");
}

TEST_F(ZintuRunCi, TheJsonReportHoldsTheStopRegistersAndDumps) {
    ToolRun r = run(demo_ + " --report json --dump 4000:0008,5 --expect-int 1");
    EXPECT_EQ(r.status, 0) << r.err;
    // With exceptions turned off, output that is not JSON parses to a discarded value. The
    // is_object check then fails with the text shown, where a throw would hide it.
    nlohmann::json j = nlohmann::json::parse(r.out, nullptr, false);
    ASSERT_TRUE(j.is_object()) << r.out;
    EXPECT_EQ(j["status"], 0);
    EXPECT_EQ(j["passed"], true);
    EXPECT_EQ(j["end"], "stopped");
    EXPECT_EQ(j["stop"]["dsps"], 1);
    EXPECT_EQ(j["stop"]["stop_line"], 50);
    EXPECT_EQ(j["stop"]["stop_text"], "INT 0x00000001");
    EXPECT_EQ(j["stop"]["dstat_bits"], nlohmann::json::array({"SCRIPT interrupt instruction received"}));
    EXPECT_EQ(j["registers"]["SRTCHA"], 0x30000);
    EXPECT_EQ(j["dumps"][0]["hex"], "5a494e5455");
    // Addresses and registers are JSON numbers, so they compare with integers; the dumped bytes
    // are one string of hex digits without spaces.
    EXPECT_EQ(j["dumps"][0]["physical"], 0x40008);
}

// A report that cannot be written is a failure of its own, said on stderr.
TEST_F(ZintuRunCi, AReportThatCannotBeWrittenFails) {
    // Every write to /dev/full fails with "No space left on device". The three cases cover the
    // text report, the JSON report and, with the listing named twice, the report of a suite.
    for (const std::string& args : {demo_ + " >/dev/full", demo_ + " --report json >/dev/full",
                                    demo_ + " " + demo_ + " >/dev/full"}) {
        // The inner shell applies the redirection to the tool's own output. Its command stands in
        // single quotes, so args must not contain any.
        ToolRun r = run_tool("sh -c '" + std::string(ZINTU_RUN_BINARY) + " " + args + "'");
        EXPECT_EQ(r.status, 4) << args;
        EXPECT_TRUE(contains(r.err, "zintu-run: the report cannot be written: No space left on device\n")) << r.err;
    }
    // The report's folder does not exist, so the file cannot be created. That gives status 4 even
    // though the script itself would pass.
    ToolRun junit = run(demo_ + " --junit no/such/folder/report.xml");
    EXPECT_EQ(junit.status, 4);
    EXPECT_TRUE(contains(junit.err, "zintu-run: the JUnit report no/such/folder/report.xml cannot be written")) << junit.err;
}

// A folder of scripts is a suite: each script's own expect lines, one line each in the
// listings' order, a closing count, status 0 only when all passed.
TEST_F(ZintuRunCi, AFolderOfScriptsIsATestSuite) {
    // The four scripts cover a pass and a failure by vector, a pass by reaching the end, and a
    // failure by memory after a stop that is fine in itself. The expect line may stand alone or
    // behind an instruction, and "Expect" with a capital counts too.
    std::filesystem::create_directory("suite");
    assemble_to("suite/a_int2.LIS", "; expect: int 2\nstart:\nINT 2\n");
    assemble_to("suite/b_wrong.LIS", "start:\nINT 3   ; expect: int 0x4\n");
    assemble_to("suite/c_end.LIS", "; expect: end\nstart:\nMOVE 1 TO SFBR\n");
    assemble_to("suite/d_bytes.LIS", "; Expect: bytes 4000:0000=5a\nstart:\nINT 1\n");
    // A file in the folder that is no listing must not be run or counted: the totals below stay at
    // four.
    std::ofstream("suite/notes.txt") << "not a listing\n";

    ToolRun r = run("suite -j 2 --junit junit.xml");
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    // The whole text is compared, so two jobs finishing in another order must not change the order
    // of the lines.
    EXPECT_EQ(r.out,
              "PASS suite/a_int2.LIS: INT 0x2; stopped by line 3: INT 2\n"
              "FAIL suite/b_wrong.LIS: expected 0x4, got 0x3; stopped by line 2: INT 3\n"
              "PASS suite/c_end.LIS: ran off the end of the script; stopped by line 4: END OF SCRIPTS\n"
              "FAIL suite/d_bytes.LIS: memory at 4000:0000 differs at byte 0 (0x00040000): expected 0x5a, got 0x00 (1 of 1 "
              "bytes differ); stopped by line 3: INT 1\n"
              "2 passed, 2 failed\n");
    std::string xml = read_file("junit.xml");
    EXPECT_TRUE(contains(xml, "<testsuite name=\"zintu-run\" tests=\"4\" failures=\"2\" errors=\"0\"")) << xml;
    EXPECT_TRUE(contains(xml, "<testcase classname=\"suite\" name=\"suite/b_wrong.LIS\"")) << xml;
    // The message attribute carries the summary line, and the body of the element starts with the
    // script's full text report.
    EXPECT_TRUE(contains(xml, "<failure message=\"expected 0x4, got 0x3; stopped by line 2: INT 3\" type=\"stop\">DMA "
                              "Interrupt received\n"))
        << xml;

    // Two listings named on the command line make a suite just as a folder does.
    ToolRun passing = run("suite/a_int2.LIS suite/c_end.LIS");
    EXPECT_EQ(passing.status, 0) << passing.out;
    EXPECT_TRUE(contains(passing.out, "\n2 passed, 0 failed\n")) << passing.out;
}

// What the scripts of a suite say on stderr is said there too, and what every one of
// them would say, once.
TEST_F(ZintuRunCi, ASuiteSaysItsScriptsProblemsOnce) {
    // Without the reset file each script would give the same warning, which is what the test needs
    // to see merged into one.
    std::filesystem::remove("zt00.rst");
    assemble_to("ONE.LIS", "start:\nINT 1\n");
    assemble_to("TWO.LIS", "start:\nINT 1\n");
    ToolRun r = run("ONE.LIS TWO.LIS MISSING.LIS");
    EXPECT_EQ(r.status, 1);
    const std::string warning = "zintu-run: no zt00.rst in the current folder or the installed files";
    // This must be an assertion: if the warning were absent, find and rfind would both give npos
    // and the comparison below would hold.
    ASSERT_NE(r.err.find(warning), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(warning), r.err.rfind(warning)) << r.err;
    EXPECT_TRUE(contains(r.err, "zintu-run: MISSING.LIS cannot be loaded:\n  ERROR: Can't find file=MISSING.LIS\n")) << r.err;
}

// One disk image for every script: they run one after another in the listings' order,
// so the second reads what the first wrote, whatever -j says.
TEST_F(ZintuRunCi, ScriptsSharingADiskImageRunInTurn) {
    // The parts both scripts share. The names identify and cdb are defined by each script before
    // this text is added, and the data phase goes between transfer and finish.
    const std::string transfer = "status_byte = {0xFF}\n"
                                 "message = {0xFF}\n"
                                 "start:\n"
                                 "SELECT ATN 0, start\n"
                                 "MOVE 1, identify, WHEN MSG_OUT\n"
                                 "MOVE 10, cdb, WHEN CMD\n";
    const std::string finish = "MOVE 1, status_byte, WHEN STATUS\n"
                               "MOVE 1, message, WHEN MSG_IN\n"
                               "CLEAR ACK\n"
                               "WAIT DISCONNECT\n"
                               "INT 1\n";
    std::filesystem::create_directory("disk");
    // 0x2A writes and 0x28 in the second script reads, both one block at block 0, so the two
    // commands meet on the same 512 bytes.
    assemble_to("disk/a_write.LIS", "; expect: int 1\nidentify = {0x80}\n"
                                    "cdb = {0x2A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00}\n"
                                    "block = 512{0x5A}\n" +
                                        transfer + "MOVE 512, block, WHEN DATA_OUT\n" + finish);
    // The buffer starts as zeros, so 0x5A can only arrive from the disk. Started beside the
    // writer, this script could read the block before it was written.
    assemble_to("disk/b_read.LIS", "; expect: bytes got=5a5a5a5a\nidentify = {0x80}\n"
                                   "cdb = {0x28, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00}\n"
                                   "got = 512{0x00}\n" +
                                       transfer + "MOVE 512, got, WHEN DATA_IN\n" + finish);
    // Eight jobs are allowed for two scripts, so the job count alone would let them run at the
    // same time.
    ToolRun r = run("disk -j 8", "ZINTU_DISK_IMAGE=disk.img");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(contains(r.out, "\n2 passed, 0 failed\n")) << r.out;
}

TEST_F(ZintuRunCi, SuiteOutcomesOfEveryKind) {
    // One script for each outcome: a pass, a file that is no listing, an expect line that cannot
    // be understood and a name that does not exist. Each keeps its own status in the report, while
    // the suite as a whole ends with 1.
    assemble_to("GOOD.LIS", "start:\nINT 1\n");
    std::ofstream("BAD.LIS") << "shopping list\n";
    assemble_to("EXPECT.LIS", "; expect: nothing much\nstart:\nINT 1\n");
    ToolRun r = run("GOOD.LIS BAD.LIS EXPECT.LIS MISSING.LIS --report json --junit j.xml");
    EXPECT_EQ(r.status, 1);
    nlohmann::json j = nlohmann::json::parse(r.out, nullptr, false);
    ASSERT_TRUE(j.is_object()) << r.out;
    EXPECT_EQ(j["passed"], 1);
    EXPECT_EQ(j["failed"], 3);
    // The entries below are read by position, so the count has to be right first.
    ASSERT_EQ(j["scripts"].size(), 4u);
    EXPECT_EQ(j["scripts"][1]["status"], 3);
    EXPECT_EQ(j["scripts"][2]["status"], 2);
    EXPECT_EQ(j["scripts"][2]["problems"][0], "EXPECT.LIS: line 1: 'nothing much' is not 'int N', 'end' or 'bytes ADDR=HEX'");
    // The summary stays on one line: the load error that standard error shows on an indented
    // second line is joined on here.
    EXPECT_EQ(j["scripts"][3]["summary"], "MISSING.LIS cannot be loaded: ERROR: Can't find file=MISSING.LIS");
    // JSON counts all three under failed. JUnit tells them apart: a script that never ran is an
    // error, and a failure is one that ran and ended wrongly.
    EXPECT_TRUE(contains(read_file("j.xml"), "tests=\"4\" failures=\"0\" errors=\"3\"")) << read_file("j.xml");

    std::filesystem::create_directory("empty");
    // A folder without listings is refused, so a wrong path does not pass as a suite with no
    // failures.
    ToolRun none = run("empty");
    EXPECT_EQ(none.status, 2);
    EXPECT_EQ(none.err, "zintu-run: no listing (*.LIS) in empty\n");
}

} // namespace
} // namespace zintu::test

namespace zintu::test {
namespace {

// A summary line names the SCSI cause of a stop, in the text, JSON and JUnit reports.
TEST_F(ZintuRunCi, SummariesNameTheScsiCause) {
    assemble_to("TIMEOUT.LIS", "start:\nSELECT ATN 3, start\nINT 1\n");
    assemble_to("MISMATCH.LIS", "identify = {0x80}\nstart:\nSELECT ATN 0, start\nMOVE 1, identify, WHEN DATA_IN\nINT 1\n");
    struct Case {
        const char* args;
        const char* summary;
    };
    // The first two cases have the same stop: with an expected vector the summary says what came
    // instead, and without one it says that the stop is no interrupt instruction. The texts end at
    // "line N: " because they are compared as prefixes.
    for (const Case& c :
         {Case{"TIMEOUT.LIS --expect-int 1", "expected 0x1, got selection timeout (SSTAT0 0x20); stopped by line 2: "},
          Case{"TIMEOUT.LIS", "not an interrupt instruction: selection timeout (SSTAT0 0x20); stopped by line 2: "},
          Case{"MISMATCH.LIS", "not an interrupt instruction: phase mismatch (SSTAT0 0x80); stopped by line 4: "}}) {
        ToolRun r = run(std::string(c.args) + " --report json --junit j.xml");
        EXPECT_EQ(r.status, 1) << c.args;
        nlohmann::json j = nlohmann::json::parse(r.out, nullptr, false);
        EXPECT_EQ(j.value("summary", "").rfind(c.summary, 0), 0u) << c.args << ": " << j.value("summary", "");
        EXPECT_TRUE(contains(read_file("j.xml"), std::string("<failure message=\"") + c.summary)) << read_file("j.xml");
    }
    // An --expect-int on the command line applies to each script of the suite, so both lines begin
    // with the same expectation.
    ToolRun suite = run("TIMEOUT.LIS MISMATCH.LIS --expect-int 1");
    EXPECT_TRUE(contains(suite.out, "FAIL TIMEOUT.LIS: expected 0x1, got selection timeout (SSTAT0 0x20); ")) << suite.out;
    EXPECT_TRUE(contains(suite.out, "FAIL MISMATCH.LIS: expected 0x1, got phase mismatch (SSTAT0 0x80); ")) << suite.out;
}

} // namespace
} // namespace zintu::test

namespace zintu::test {
namespace {

// JUnit as CI services read it: counts with skipped on both levels, the folder as the
// class, each script's exit status as a property.
TEST_F(ZintuRunCi, JunitCarriesSkippedTheFolderAsClassAndEachStatus) {
    std::filesystem::create_directory("checks");
    assemble_to("checks/pass.LIS", "start:\nINT 1\n");
    // This script never ends by itself. The limit of 50 instructions stops it with status 124,
    // which JUnit counts as a failure.
    assemble_to("checks/loop.LIS", "start:\nJUMP start\n");
    assemble_to("top.LIS", "start:\nINT 2\n  ; expect: int 3\n");
    ToolRun r = run("checks top.LIS --max-instructions 50 --junit j.xml");
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    std::string xml = read_file("j.xml");
    EXPECT_TRUE(contains(xml, "<testsuites name=\"zintu-run\" tests=\"3\" failures=\"2\" errors=\"0\" skipped=\"0\" ")) << xml;
    EXPECT_TRUE(contains(xml, "<testsuite name=\"zintu-run\" tests=\"3\" failures=\"2\" errors=\"0\" skipped=\"0\" ")) << xml;
    struct Case {
        const char* classname;
        const char* name;
        int status;
    };
    // The class is the folder part of the name, and a listing without one gets ".".
    for (const Case& c : {Case{"checks", "checks/loop.LIS", 124}, Case{"checks", "checks/pass.LIS", 0}, Case{".", "top.LIS", 1}}) {
        // The text stops at the opening quote of time, whose value differs from run to run.
        std::string head = std::string("<testcase classname=\"") + c.classname + "\" name=\"" + c.name + "\" time=\"";
        size_t at = xml.find(head);
        ASSERT_NE(at, std::string::npos) << head << "\n" << xml;
        std::string property = "<properties><property name=\"status\" value=\"" + std::to_string(c.status) + "\"/></properties>";
        // The first properties block after this test case must be the expected one. Looking for
        // the property alone could find that of a later test case.
        EXPECT_EQ(xml.find("<properties>", at), xml.find(property, at)) << c.name << "\n" << xml;
    }
}

// A name with a line end, a tab or an escape sequence stays on its line in the text
// report and sends no terminal control; in XML attributes those are references.
TEST_F(ZintuRunCi, NamesWithControlCharactersAreEscapedInEveryReport) {
    std::filesystem::create_directory("odd");
    assemble_to("odd/a\tb.LIS", "start:\nINT 1\n");
    assemble_to("odd/c\nd.LIS", "start:\nINT 1\n");
    // The hex escape ends at '[', which is no hex digit, so the name holds the single byte 0x1b
    // followed by "[31mf".
    assemble_to("odd/e\x1b[31mf.LIS", "start:\nINT 1\n");
    ToolRun r = run("odd --junit j.xml");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // Each control character is written out as a backslash sequence, so every script keeps exactly
    // one line.
    EXPECT_EQ(r.out,
              "PASS odd/a\\tb.LIS: INT 0x1; stopped by line 2: INT 1\n"
              "PASS odd/c\\nd.LIS: INT 0x1; stopped by line 2: INT 1\n"
              "PASS odd/e\\x1b[31mf.LIS: INT 0x1; stopped by line 2: INT 1\n"
              "3 passed, 0 failed\n");
    std::string xml = read_file("j.xml");
    // A raw tab or line end in an attribute is turned into a space by an XML parser; as a
    // reference it survives.
    EXPECT_TRUE(contains(xml, "name=\"odd/a&#9;b.LIS\"")) << xml;
    EXPECT_TRUE(contains(xml, "name=\"odd/c&#10;d.LIS\"")) << xml;
    // XML 1.0 has no way to hold an escape character, not even as a reference. The three bytes are
    // U+FFFD in UTF-8, the replacement character.
    EXPECT_TRUE(contains(xml, "name=\"odd/e\xEF\xBF\xBD[31mf.LIS\"")) << xml;
    EXPECT_EQ(xml.find('\x1b'), std::string::npos);
}

} // namespace
} // namespace zintu::test

namespace zintu::test {
namespace {

// The limit's last instruction is done whole, and the chip stops before the next fetch:
// a move's bytes have moved, an INT there ends the run as an INT with its rule applied.
TEST_F(ZintuRunCi, TheLastInstructionWithinTheLimitIsDoneWhole) {
    assemble_to("MOVES.LIS", "src = {0x11, 0x22, 0x33, 0x44}\ndst = {0x00, 0x00, 0x00, 0x00}\nstart:\n"
                             "MOVE 1 TO SFBR\nMOVE MEMORY 4, src, dst\nINT 5\nINT 6\n");
    struct Case {
        const char* args;
        int status;
        std::vector<const char*> parts;
    };
    for (const Case& c : {Case{"--max-instructions 2 --dump dst,4", 124,
                               {"after 2 instructions\n", " line 6: INT 5\n", "11 22 33 44 "}},
                          Case{"--max-instructions 3", 0, {"DSPS=0x00000005\n", "stopped by line 6: INT 5\n"}},
                          Case{"--max-instructions 3 --on-int 5=end:failure", 1,
                               {"  rule --on-int 5=end:failure: the run ends in failure\n"}},
                          Case{"--max-instructions 3 --on-int 5=resume:dsp", 124,
                               {"  rule --on-int 5=resume:dsp: resumed at ", "after 3 instructions\n", " line 7: INT 6\n"}}}) {
        ToolRun r = run(std::string("MOVES.LIS ") + c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out << r.err;
        for (const char* part : c.parts) EXPECT_TRUE(contains(r.out, part)) << c.args << ": " << part << "\n" << r.out;
    }
}

// The machine at the limit is the machine a longer run had at that count.
TEST_F(ZintuRunCi, TheMachineAtTheLimitIsTheOneGoingBackReaches) {
    // Three instructions to a loop, so 7 are two full loops and one MOVE: SRTCHB0 is 3, SRTCHB1 is
    // 4 and DSP points to the second MOVE. Stopping inside a loop makes a state that is off by one
    // instruction show up.
    assemble_to("LOOP.LIS", "start:\nMOVE SRTCHB0 + 1 TO SRTCHB0\nMOVE SRTCHB1 + 2 TO SRTCHB1\nJUMP start\n");
    // Gives the line of one register from position from onwards, with its leading line end but not
    // the closing one, or an empty string if there is none.
    auto value_of = [](const std::string& text, const std::string& name, size_t from) {
        size_t at = text.find("\n" + name + " = ", from);
        return at == std::string::npos ? std::string() : text.substr(at, text.find('\n', at + 1) - at);
    };
    ToolRun at_limit = run("LOOP.LIS --max-instructions 7");
    // 10 instructions less 3 is the count of 7 above.
    ToolRun longer = run("LOOP.LIS --max-instructions 10 --back 3");
    // The report of the end comes first and holds the registers after 10 instructions, so the
    // search for the earlier values has to start behind this heading.
    size_t earlier = longer.out.find("3 instructions before the end:");
    ASSERT_NE(earlier, std::string::npos) << longer.out;
    // The names carry the padding of the report, where " = " follows a column six characters wide;
    // "DSP" without its spaces would find nothing.
    for (const char* name : {"SRTCHB", "DSP   ", "DSPS  ", "SFBR  "})
        EXPECT_EQ(value_of(at_limit.out, name, 0), value_of(longer.out, name, earlier)) << name;
    // Two missing lines would both be empty and compare equal, so one value has to be really
    // there.
    EXPECT_NE(value_of(at_limit.out, "SRTCHB", 0), "");
}

} // namespace
} // namespace zintu::test

namespace zintu::test {
namespace {

// An output that is one of the run's inputs (or another output), however named, is
// refused before anything runs, and the input is left whole.
TEST_F(ZintuRunCi, AnOutputOverAnInputIsRefused) {
    assemble_to("ok.LIS", "start:\nINT 1\n");
    std::ofstream("b.toml") << "[[target]]\nid = 0\n";
    std::ofstream("regs.txt") << "SCRATCHB = 0x5a;\n";
    struct Case {
        const char* args;
        const char* environment;
        const char* message;
        const char* input;  // the file that must stay as it was
    };
    // The outputs are named by option or by environment, and the reset file is an input although
    // the command line does not mention it. "./ok.LIS" shows that another spelling of the same
    // file must be recognised. The last case sets two outputs against each other, so it has no
    // input to compare.
    for (const Case& c :
         {Case{"ok.LIS --junit ok.LIS", "", "the JUnit report ok.LIS would overwrite the listing ok.LIS; name another", "ok.LIS"},
          Case{"ok.LIS --junit ./ok.LIS", "", "the JUnit report ./ok.LIS would overwrite the listing ok.LIS; name another", "ok.LIS"},
          Case{"ok.LIS --vcd ok.LIS", "", "the waveform ok.LIS would overwrite the listing ok.LIS; name another", "ok.LIS"},
          Case{"ok.LIS", "ZINTU_TRACE=ok.LIS", "the trace ok.LIS would overwrite the listing ok.LIS; name another", "ok.LIS"},
          Case{"ok.LIS --junit zt00.rst", "", "the JUnit report zt00.rst would overwrite the reset file zt00.rst; name another",
               "zt00.rst"},
          Case{"ok.LIS --bus b.toml --vcd b.toml", "",
               "the waveform b.toml would overwrite the bus description b.toml; name another", "b.toml"},
          Case{"ok.LIS --registers regs.txt --junit regs.txt", "",
               "the JUnit report regs.txt would overwrite the register file regs.txt; name another", "regs.txt"},
          Case{"ok.LIS --junit out.xml --vcd out.xml", "", "the JUnit report and the waveform are one file, out.xml; name two",
               ""}}) {
        // The content is taken before the run, because an output opened for writing would empty
        // the file even if nothing were written to it.
        std::string before = c.input[0] != '\0' ? read_file(c.input) : "";
        ToolRun r = run(c.args, c.environment);
        EXPECT_EQ(r.status, 2) << c.args;
        // The whole of standard error is this one line, without the usage text.
        EXPECT_EQ(r.err, std::string("zintu-run: ") + c.message + "\n") << c.args;
        EXPECT_EQ(r.out, "") << c.args;
        if (c.input[0] != '\0') {
            EXPECT_EQ(read_file(c.input), before) << c.args;
        }
    }
}

// An output is written under the name given, never over a name that differs in case.
TEST_F(ZintuRunCi, AnOutputIsWrittenUnderTheNameGiven) {
    assemble_to("ok.LIS", "start:\nINT 1\n");
    // Where the file system tells upper from lower case, report.xml and Report.xml are two files.
    // The word kept marks the first, so a report written to it would be noticed.
    std::ofstream("report.xml") << "kept";
    ToolRun r = run("ok.LIS --junit Report.xml");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file("report.xml"), "kept");
    EXPECT_TRUE(contains(read_file("Report.xml"), "<testsuites")) << read_file("Report.xml");
}

} // namespace
} // namespace zintu::test
