// zintu-run --coverage: an lcov tracefile of the lines and branches a suite took, the
// same as each script's own merged with lcov -a, read by lcov and genhtml.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "batch/zintu_run_fixture.h"

namespace zintu::test {
namespace {

// Assembles two small scripts into a folder, runs them with --coverage and compares the tracefile
// and the closing summary with counts worked out by hand. The fixture writes and assembles both
// sources before each test, so a test starts from finished listings. The scripts are run alone and
// as a folder, and the folder's tracefile must equal what lcov makes of the two single ones. Line
// numbers in the expected records count from 1 in these strings, so a line added here shifts them.
const std::string loop_source = "; expect: int 1\n"
                                "start:\n"
                                "MOVE 0 TO SFBR\n"
                                "loop:\n"
                                "MOVE SFBR + 1 TO SFBR\n"
                                "JUMP loop, IF NOT 3\n"
                                "INT 1\n"
                                "never:\n"
                                "INT 2\n";

const std::string check_source = "; expect: int 5\n"
                                 "start:\n"
                                 "MOVE 7 TO SFBR\n"
                                 "INT 4, IF 6\n"
                                 "CALL done, IF 7\n"
                                 "INT 6\n"
                                 "done:\n"
                                 "INT 5\n";

class Coverage : public ZintuRun {
protected:
    // The base class is constructed first, and "suite" is then made relative to the current
    // directory, as are the paths the tests use.
    Coverage() {
        std::filesystem::create_directory("suite");
        write_source("suite/loop.ss", loop_source);
        write_source("suite/check.ss", check_source);
    }

    // The temporary stream closes at the end of its statement, so the source is complete on disk
    // before the assembler reads it. ASSERT_EQ needs a function that returns void, which a
    // constructor cannot offer.
    static void write_source(const std::string& name, const std::string& text) {
        std::ofstream(name, std::ios::binary) << text;
        ToolRun r = run_tool(std::string(ZINTU_ASM_BINARY) + " " + name);
        ASSERT_EQ(r.status, 0) << r.err;
    }

    // canonical throws if the file does not exist, so this can be asked only for files still on
    // disk.
    static std::string absolute(const std::string& name) { return std::filesystem::canonical(name).string(); }
    static bool have_lcov() { return std::system("lcov --version >/dev/null 2>&1") == 0; }
};

TEST_F(Coverage, CountsEachInstructionLineAndEachConditionalTransfer) {
    ToolRun r = run("suite/loop.LIS --coverage loop.info");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(read_file("loop.info"), "TN:\nSF:" + absolute("suite/loop.ss") +
                                          "\nFNF:0\nFNH:0\n"
                                          "BRDA:6,0,0,2\nBRDA:6,0,1,1\nBRF:2\nBRH:2\n"
                                          "DA:3,1\nDA:5,3\nDA:6,3\nDA:7,1\nDA:9,0\nLF:5\nLH:4\nend_of_record\n");
    EXPECT_TRUE(contains(r.out, "\ncoverage: 4 of 5 lines, 2 of 2 branches\n")) << r.out;
    // Searching back from just before the final newline finds the start of the last line, which
    // shows that nothing is printed after the coverage figures.
    EXPECT_EQ(r.out.substr(r.out.rfind('\n', r.out.size() - 2) + 1), "coverage: 4 of 5 lines, 2 of 2 branches\n");
}

// A listing whose source is not beside it is reported on its own lines.
TEST_F(Coverage, AListingWithoutItsSourceIsItsOwnFile) {
    // The source goes only after the fixture has assembled it, so the listing is left without it.
    std::filesystem::remove("suite/loop.ss");
    ToolRun r = run("suite/loop.LIS --coverage loop.info");
    EXPECT_EQ(r.status, 0) << r.err;
    std::string info = read_file("loop.info");
    EXPECT_TRUE(contains(info, "SF:" + absolute("suite/loop.LIS") + "\n")) << info;
    EXPECT_TRUE(contains(info, "LF:5\nLH:4\n")) << info;
}

TEST_F(Coverage, ASuiteIsEachScriptsOwnMergedAsLcovMergesThem) {
    // These two single runs supply the tracefiles that lcov merges further down.
    ASSERT_EQ(run("suite/loop.LIS --coverage loop.info").status, 0);
    ASSERT_EQ(run("suite/check.LIS --coverage check.info").status, 0);
    ToolRun suite = run("suite -j 2 --coverage all.info");
    EXPECT_EQ(suite.status, 0) << suite.out << suite.err;
    // The totals are sums over the scripts: 4 + 4 of 5 + 5 lines, and 2 + 2 of 2 + 4 branches.
    EXPECT_TRUE(contains(suite.out, "\n2 passed, 0 failed; coverage: 8 of 10 lines, 4 of 6 branches\n")) << suite.out;
    std::string all = read_file("all.info");
    EXPECT_TRUE(contains(all, "SF:" + absolute("suite/check.ss") + "\nFNF:0\nFNH:0\nBRDA:4,0,0,0\nBRDA:4,0,1,1\n"
                              "BRDA:5,0,0,1\nBRDA:5,0,1,0\nBRF:4\nBRH:2\n"))
        << all;
    // GTEST_SKIP leaves the test here, so the checks that need no lcov stand above it.
    if (!have_lcov()) GTEST_SKIP() << "lcov is not installed";
    ToolRun merged = run_tool("lcov -q --rc lcov_branch_coverage=1 -a loop.info -a check.info -o merged.info");
    ASSERT_EQ(merged.status, 0) << merged.err;
    // The comparison is of whole files, so the order and layout of the records must be lcov's as
    // well as the counts.
    EXPECT_EQ(all, read_file("merged.info"));

    ToolRun summary = run_tool("lcov --rc lcov_branch_coverage=1 --summary all.info");
    EXPECT_EQ(summary.status, 0) << summary.err;
    std::string said = summary.out + summary.err;
    EXPECT_TRUE(contains(said, "lines......: 80.0% (8 of 10 lines)")) << said;
    EXPECT_TRUE(contains(said, "branches...: 66.7% (4 of 6 branches)")) << said;
    ToolRun html = run_tool("genhtml -q --branch-coverage -o html all.info");
    EXPECT_EQ(html.status, 0) << html.err;
    EXPECT_TRUE(std::filesystem::exists("html/index.html"));
    EXPECT_TRUE(contains(read_file("html/index.html"), "80.0")) << "the figures rendered";
}

// The tracefile is an output like the others: never over an input, written whole.
TEST_F(Coverage, TheTracefileIsAnOutputLikeTheOthers) {
    // The source is not named as an input on this command line, yet writing over it is still
    // refused.
    ToolRun over = run("suite/loop.LIS --coverage suite/loop.ss");
    EXPECT_EQ(over.status, 2);
    ToolRun lost = run("suite/loop.LIS --coverage no/such/folder/x.info");
    EXPECT_EQ(lost.status, 4);
    EXPECT_TRUE(contains(lost.err, "zintu-run: the coverage file no/such/folder/x.info cannot be written\n")) << lost.err;
}

} // namespace
} // namespace zintu::test
