// The zintu-asm command: its arguments, its messages on stderr, and a listing written
// only whole and only without errors.
#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <string>

#include "support/temp_folder.h"
#include "support/tool_run.h"

namespace zintu::test {
namespace {

// The temporary stream is destroyed at the end of the statement, which flushes and closes the file
// before the tool is started on it. Binary mode keeps each \n as one byte, so a later read_file
// comparison sees the text as given. A file of that name is replaced.
void write_file(const std::string& name, const std::string& text) { std::ofstream(name, std::ios::binary) << text; }

// Runs zintu-asm in the current folder with these arguments (given to the shell).
ToolRun run_asm(const std::string& args) { return run_tool(std::string(ZINTU_ASM_BINARY) + " " + args); }

// gtest builds a new fixture for each test, so each test gets its own folder_. The tests name
// their files by relative paths and rely on that folder being current.
class AsmTool : public ::testing::Test {
protected:
    // Each command line is refused with status 2 for writing over a source, and every
    // source still holds its text.
    static void expect_refused_over_sources(std::initializer_list<const char*> command_lines, const std::string& text,
                                            std::initializer_list<const char*> sources) {
        // The sources are read back only after all the command lines have run. A damaged source
        // therefore fails the test by its own name, without telling which command line wrote to
        // it.
        for (const char* args : command_lines) {
            ToolRun r = run_asm(args);
            EXPECT_EQ(r.status, 2) << args;
            // Only a fragment of the message is matched, so these checks hold for a listing as
            // well as for a header given as the output.
            EXPECT_NE(r.err.find("would overwrite the source"), std::string::npos) << args << ": " << r.err;
        }
        for (const char* source : sources) EXPECT_EQ(read_file(source), text) << source;
    }

    // No test refers to this member: its construction and destruction around the test body are
    // what matters.
    TempFolder folder_;
};

TEST_F(AsmTool, BadArgumentsGiveTheUsageAndStatus2) {
    // The source exists and is valid, so a refusal below comes from the arguments and not from the
    // file.
    write_file("s.ss", "INT 1\n");
    struct Bad {
        const char* args;
        const char* message;  // the first line on stderr
    };
    // In each row the tool must stop at the arguments: t.ss is never created, and its row still
    // expects the complaint about a second source, not about a missing file.
    for (const Bad& bad : {Bad{"", "zintu-asm: no source named"}, Bad{"-o", "zintu-asm: -o needs a file name after it"},
                           Bad{"s.ss -o", "zintu-asm: -o needs a file name after it"},
                           Bad{"s.ss t.ss", "zintu-asm: a second source t.ss (one source at a time; the first is s.ss)"},
                           Bad{"-x s.ss", "zintu-asm: unknown option -x"},
                           Bad{"s.ss -o a.lis -o b.lis", "zintu-asm: -o is given twice"},
                           Bad{"s.ss --header", "zintu-asm: --header needs a file name after it"},
                           Bad{"s.ss --header s.h --header-names kernel", "zintu-asm: --header-names takes default or driver"},
                           Bad{"s.ss --header s.h --header-names", "zintu-asm: --header-names takes default or driver"},
                           Bad{"s.ss --header-names driver", "zintu-asm: --header-names goes with --header FILE.h"},
                           Bad{"s.ss -o both.h --header both.h", "zintu-asm: the listing and the header are one file, both.h; name two"}}) {
        ToolRun r = run_asm(bad.args);
        EXPECT_EQ(r.status, 2) << bad.args;
        // With no newline in the output, find gives npos and substr takes the whole text, so a
        // one-line message without its line end still compares.
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')), bad.message) << bad.args;
        // Only the row that gives both.h to two options contains "both". Its arguments are well
        // formed but clash, so that message must come without the usage text.
        bool usage_follows = std::string(bad.args).find("both") == std::string::npos;
        // Comparing two booleans checks both ways: the usage must be there for the other rows and
        // must be absent for this one.
        EXPECT_EQ(r.err.find("usage: zintu-asm SOURCE [-o LISTING]") != std::string::npos, usage_follows) << bad.args;
    }
    EXPECT_EQ(run_asm("--help").status, 0);
}

TEST_F(AsmTool, WritesTheListingBesideTheSourceOrWhereToldTo) {
    write_file("prog.ss", "start:\nINT 1\n");
    ToolRun r = run_asm("prog.ss");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string expected = "   1 00000000                    start:\n"
                                 "   2 00000000  98080000 00000001 INT 1\n" +
                                 std::string(79, '-') + "\nErrors: 0   Warnings: 0\n";
    // The default name replaces the source's extension with .LIS in capitals.
    EXPECT_EQ(read_file("prog.LIS"), expected);
    EXPECT_EQ(run_asm("prog.ss -o other.lis").status, 0);
    EXPECT_EQ(read_file("other.lis"), expected);
}

TEST_F(AsmTool, NeverWritesTheListingOverItsSource) {
    const std::string source = "start:\nINT 1\n";
    write_file("prog.ss", source);
    write_file("PROG.LIS", source);  // a source with the listing's extension
    // Three ways to the same file: its plain name, a path through ./ and, for PROG.LIS, the
    // default listing name, with no -o at all. Both files hold the same text, so one expected
    // string serves for both.
    expect_refused_over_sources({"prog.ss -o prog.ss", "prog.ss -o ./prog.ss", "PROG.LIS"}, source, {"prog.ss", "PROG.LIS"});
}

// The file writer finds a name in any letter case, so the check compares the files the
// names resolve to, not the names.
TEST_F(AsmTool, NeverWritesOverItsSourceByANameInAnotherLetterCase) {
    const std::string source = "start:\nINT 1\n";
    write_file("prog.ss", source);
    write_file("demo.lis", source);  // a source whose default listing, demo.LIS, is itself
    // The header output is held to the same rule as the listing, and the last row joins a path
    // prefix, another letter case and a further option.
    expect_refused_over_sources({"prog.ss -o PROG.SS", "demo.lis", "prog.ss --header Prog.ss", "prog.ss --words -o ./PROG.ss"},
                                source, {"prog.ss", "demo.lis"});
}

TEST_F(AsmTool, WarningsAreCountedAndTheListingWritten) {
    write_file("prog.ss", "a = {1}\nstart:\nMOVE 2, a, WHEN CMD\nINT 1\n");
    ToolRun r = run_asm("prog.ss");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "prog.ss:3:9: warning: a move of 2 bytes at 'a' runs past its 1 bytes\n0 errors, 1 warning\n");
    EXPECT_NE(read_file("prog.LIS").find("Errors: 0   Warnings: 1\n"), std::string::npos);
}

TEST_F(AsmTool, AFolderIsNotASource) {
    ToolRun r = run_asm(".");
    // Status 1 is for a source or an output that fails; status 2, above, is for arguments that are
    // refused.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "zintu-asm: error: .: not a regular file\n");
}

TEST_F(AsmTool, ErrorsGoToStderrAndLeaveTheOldListingAlone) {
    write_file("prog.ss", "start:\nJUMP nowhere\nFROB 1\n");
    // A listing from an earlier run stands in the default place, so truncating it before the
    // source is known to be good would show below.
    write_file("prog.LIS", "the old listing\n");
    ToolRun r = run_asm("prog.ss");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "prog.ss:2:6: error: 'nowhere' is not defined\n"
              "prog.ss:3:1: error: unknown instruction 'FROB': expected an instruction, a directive, 'name:' or 'name = ...'\n"
              "2 errors, 0 warnings\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(read_file("prog.LIS"), "the old listing\n");
}

TEST_F(AsmTool, UnreadableSourceOrListingIsAnError) {
    EXPECT_EQ(run_asm("missing.ss").status, 1);
    // err.txt holds the stderr of the run just made, so it must be read before the next run_asm.
    EXPECT_EQ(read_file("err.txt"), "zintu-asm: error: missing.ss: cannot read the file (No such file or directory)\n");
    EXPECT_EQ(run_asm(". -o dot.lis").status, 1);  // a folder
    EXPECT_FALSE(std::ifstream("dot.lis").good());
    // 5 << 20 is 5242880 bytes, past the 4 MiB (4194304) limit. The text is one endless comment
    // line, so the size has to be reported rather than the line's length.
    write_file("huge.ss", std::string(5 << 20, ';'));
    EXPECT_EQ(run_asm("huge.ss").status, 1);
    EXPECT_EQ(read_file("err.txt"), "zintu-asm: error: huge.ss: the file is larger than any listing can hold (4 MiB)\n");
    write_file("prog.ss", "INT 1\n");
    // The source is good here, so what fails is opening the output: the tool does not create the
    // missing folder.
    ToolRun r = run_asm("prog.ss -o no_such_folder/prog.lis");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "zintu-asm: error: no_such_folder/prog.lis: cannot write the listing\n");
}

} // namespace
} // namespace zintu::test
