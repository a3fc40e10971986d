// The four programs' command lines speak alike: an error is "PROG: what", bad usage is
// answered with the one usage line and where the help is (never the whole help on
// stderr), and --help names every option the program takes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_folder.h"
#include "support/tool_run.h"

namespace zintu::test {
namespace {

// Runs the built programs through a shell with empty standard input and compares what they print
// and how they exit. One table holds bad command lines, whose whole stderr is rebuilt from the
// program's name, a message and its usage line. Another holds the options that a successful --help
// must print on stdout. Both tables name a program by its plain name, which is turned into the
// path of its binary just before the run. A last test takes the terminal away from the debugger.
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

struct BadLine {
    const char* name;
    const char* program;
    const char* args;
    const char* message;  // the first line on stderr, after "PROG: "
    const char* usage;    // the one usage line
};

// GoogleTest builds a fresh fixture for each row, so no two bad lines share a folder.
class BadCommandLine : public ::testing::TestWithParam<BadLine> {
protected:
    TempFolder folder_;
};

// A name that matches none of the three comparisons gives the debugger's binary, so a new program
// needs its own line here before a table can name it.
std::string binary(const std::string& program) {
    if (program == "zintu-run") return ZINTU_RUN_BINARY;
    if (program == "zintu-asm") return ZINTU_ASM_BINARY;
    if (program == "zintu-help-index") return ZINTU_HELP_INDEX_BINARY;
    return ZINTU_BINARY;
}

// The message is the only part of stderr a row spells out. For "-x A.LIS" the text must be
// "zintu-run: unknown option -x", then run_usage, then "Try 'zintu-run --help' for the options."
TEST_P(BadCommandLine, IsNamedThenTheUsageLineAndWhereTheHelpIs) {
    const BadLine& c = GetParam();
    // The arguments are pasted into a shell command, so spaces separate them and an empty string
    // passes none.
    ToolRun r = run_tool(binary(c.program) + " " + c.args + " </dev/null");
    EXPECT_EQ(r.status, 2);
    // Comparing the whole of stderr, not a part, is what catches a second message or the full help
    // printed after the usage line.
    EXPECT_EQ(r.err, std::string(c.program) + ": " + c.message + "\n" + c.usage + "\nTry '" + c.program +
                         " --help' for the options.\n");
    EXPECT_EQ(r.out, "");
}

// These are compared byte for byte, so a change to a program's usage line has to be made here too.
constexpr const char* run_usage = "usage: zintu-run LISTING... [options]";
constexpr const char* asm_usage = "usage: zintu-asm SOURCE [-o LISTING] [--header FILE.h [--header-names driver]] [--words]";
constexpr const char* index_usage = "usage: zintu-help-index HELP_TEXT INDEX";

// An option that lacks its value stands last in its row, so nothing after it can be taken for the
// value; "-j" is reported under its long name, --jobs. The row names become test names, so they
// must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Programs, BadCommandLine,
    ::testing::Values(BadLine{"run_unknown_option", "zintu-run", "A.LIS --frobnicate", "unknown option --frobnicate", run_usage},
                      BadLine{"run_short_unknown_option", "zintu-run", "-x A.LIS", "unknown option -x", run_usage},
                      BadLine{"run_value_missing", "zintu-run", "A.LIS --start", "--start needs a value after it", run_usage},
                      BadLine{"run_value_missing_short", "zintu-run", "A.LIS -j", "--jobs needs a value after it", run_usage},
                      BadLine{"run_bus_twice", "zintu-run", "A.LIS --bus a.toml --bus b.toml",
                              "--bus is given twice (one bus description a run)", run_usage},
                      BadLine{"run_no_listing", "zintu-run", "", "no listing to run", run_usage},
                      BadLine{"asm_unknown_option", "zintu-asm", "-x s.ss", "unknown option -x", asm_usage},
                      BadLine{"asm_no_source", "zintu-asm", "", "no source named", asm_usage},
                      BadLine{"index_no_names", "zintu-help-index", "", "needs a help text and an index", index_usage},
                      BadLine{"index_three_names", "zintu-help-index", "a b c", "takes two names, a help text and an index",
                              index_usage},
                      BadLine{"index_unknown_option", "zintu-help-index", "--frobnicate a b", "unknown option --frobnicate",
                              index_usage}),
    [](const auto& info) { return std::string(info.param.name); });

struct HelpOf {
    const char* name;
    const char* program;
    // The trailing space is part of the match: "--bus FILE " would not be found in a help text
    // that says "--bus FILENAME".
    std::vector<const char*> options;
};

class HelpText : public ::testing::TestWithParam<HelpOf> {};

TEST_P(HelpText, NamesEveryOption) {
    TempFolder folder;
    ToolRun r = run_tool(binary(GetParam().program) + " --help </dev/null");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // The search goes from the table to the help, so a new option is checked only once it has been
    // added to its program's row.
    for (const char* option : GetParam().options) EXPECT_TRUE(contains(r.out, option)) << option << "\n" << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Programs, HelpText,
    ::testing::Values(HelpOf{"zintu", "zintu", {"M,m ", "L,l ", "-filename ", "--help ", "--version "}},
                      HelpOf{"zintu_asm", "zintu-asm", {"-o LISTING ", "--header FILE.h ", "--words ", "-h, --help ", "--version "}},
                      HelpOf{"zintu_run",
                             "zintu-run",
                             {"--start LABEL ", "--registers FILE ", "--expect-int N ", "--max-instructions N ", "--back N ",
                              "--bus FILE ", "--on-int V=ACTION ", "--dump ADDR,LEN ", "--expect-bytes ADDR=HEX ",
                              "--report json ", "--junit FILE ", "--coverage FILE ", "-j N, --jobs N ", "--vcd FILE ", "-h, --help ",
                              "--version "}},
                      HelpOf{"zintu_help_index", "zintu-help-index", {"-h, --help ", "--version "}}),
    [](const auto& info) { return std::string(info.param.name); });

// Without a terminal the debugger says so as the others say their errors.
TEST(DebuggerCommandLine, WithoutATerminalSaysSoInTheProgramsWords) {
    TempFolder folder;
    // setsid starts the debugger in a new session, which has no controlling terminal even when the
    // tests run from one. Its -w waits for the debugger and passes on its exit status, which the
    // next check needs.
    ToolRun r = run_tool("setsid -w " + std::string(ZINTU_BINARY) + " </dev/null");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "zintu: needs a terminal to run in\n");
}

} // namespace
} // namespace zintu::test
