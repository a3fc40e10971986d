// The programs as `cmake --install` lays them out under a prefix, each run from a folder
// that holds none of their files: the installed help, reset file and examples are found
// beside the programs, with no setting.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "build_info.h"
#include "platform/pty_session.h"
#include "support/temp_folder.h"
#include "support/tool_run.h"

namespace zintu::test {
namespace {

// Installs the build once for the whole suite into one shared prefix, then runs the installed
// programs from a folder that is new for each test. The prefix and the install's exit status are
// static because they outlive the single test objects, so a test that changed a file under the
// prefix would change it for the tests after it. Files a test makes itself, such as demo.lis, have
// relative names and stay out of the prefix.
class InstalledPrograms : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        prefix_ = new TempFolder(TempFolder::stay_outside);
        // Standard error is sent after standard output into install.log, so the message of a
        // failed install is there for SetUp to print.
        std::string command = "cmake --install " + std::string(ZINTU_BUILD_DIR) + " --prefix " + prefix_->path() +
                              " >" + (*prefix_ / "install.log") + " 2>&1";
        install_status_ = std::system(command.c_str());
    }
    static void TearDownTestSuite() {
        delete prefix_;
        prefix_ = nullptr;
    }
    // A fatal failure here keeps the test body from running, so a broken install shows up as its
    // log and not as a row of missing files.
    void SetUp() override { ASSERT_EQ(install_status_, 0) << read_file(*prefix_ / "install.log"); }

    static std::string bin(const std::string& program) { return *prefix_ / ("bin/" + program); }
    static std::string shared(const std::string& file) { return *prefix_ / ("share/zintu/" + file); }

    static TempFolder* prefix_;
    static int install_status_;
    TempFolder elsewhere_;  // the unrelated folder every program is run from
};

TempFolder* InstalledPrograms::prefix_ = nullptr;
// Starts as a failure: the check in SetUp can pass only after the install command has returned 0.
int InstalledPrograms::install_status_ = -1;

TEST_F(InstalledPrograms, LayOutProgramsFilesAndManualPages) {
    for (const char* path : {"bin/zintu", "bin/zintu-asm", "bin/zintu-run", "bin/zintu-help-index",
                             "share/zintu/zt.hlp", "share/zintu/zt.ndx", "share/zintu/zt00.rst",
                             "share/zintu/DEMO.LIS", "share/zintu/DEMO.SS",
                             "share/zintu/DISC.LIS", "share/zintu/DISC.SS", "share/man/man1/zintu.1.gz",
                             "share/man/man1/zintu-asm.1.gz", "share/man/man1/zintu-run.1.gz",
                             "share/man/man1/zintu-help-index.1.gz", "share/doc/zintu/copyright"})
        EXPECT_TRUE(std::filesystem::exists(*prefix_ / path)) << path;
    for (const char* program : {"zintu", "zintu-asm", "zintu-run", "zintu-help-index"}) {
        ToolRun r = run_tool(bin(program) + " --version");
        EXPECT_EQ(r.status, 0) << program;
        // The output is compared whole, so it must be the program's name, one blank, the version
        // and a newline, with nothing else.
        EXPECT_EQ(r.out, std::string(program) + " " + ZINTU_VERSION + "\n") << program;
    }
}

// The reset file comes from share/zintu: without it the chip would never get the bus.
TEST_F(InstalledPrograms, ToolsWorkOnTheInstalledExamples) {
    ToolRun run = run_tool(bin("zintu-run") + " " + shared("DEMO.LIS") + " --expect-int 1");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.err, "");

    ToolRun assembled = run_tool(bin("zintu-asm") + " " + shared("DEMO.SS") + " -o demo.lis");
    EXPECT_EQ(assembled.status, 0) << assembled.err;
    // The installed listing doubles as the expected output: assembling DEMO.SS must reproduce
    // DEMO.LIS byte for byte, and the index below is held to the same rule.
    EXPECT_EQ(read_file("demo.lis"), read_file(shared("DEMO.LIS")));

    ToolRun indexed = run_tool(bin("zintu-help-index") + " " + shared("zt.hlp") + " zt.ndx");
    EXPECT_EQ(indexed.status, 0) << indexed.err;
    EXPECT_EQ(read_file("zt.ndx"), read_file(shared("zt.ndx")));
}

// The current folder's reset file still comes first.
TEST_F(InstalledPrograms, AResetFileInTheCurrentFolderWins) {
    // The local file is the installed one plus a single assignment, so the script still runs as
    // before and the SRTCHB value tells which file was read. The temporary stream is closed at the
    // end of this statement, before the program starts.
    std::ofstream("ZT00.RST", std::ios::binary) << read_file(shared("zt00.rst")) << "SRTCHB = 0x00c0ffee;\n";
    ToolRun run = run_tool(bin("zintu-run") + " " + shared("DEMO.LIS") + " --expect-int 1");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    // The newlines around the text make it match only as a complete line of the output.
    EXPECT_NE(run.out.find("\nSRTCHB = 0x00c0ffee;\n"), std::string::npos) << run.out;
}

TEST_F(InstalledPrograms, TheDebuggerShowsTheInstalledHelp) {
    PtySession s(PtyOptions{.program = bin("zintu")});
    // Each key is sent only once the screen it belongs to has appeared; the waits before a key are
    // fatal because later steps mean nothing without them.
    ASSERT_TRUE(s.wait_for([&] { return s.screen_contains("Press ESC to return to Menu Bar"); })) << s.screen_dump();
    s.send("h");
    ASSERT_TRUE(s.wait_for([&] { return s.screen_contains("Getting started"); })) << s.screen_dump();
    s.send("g");
    // The capitals matter: the menu item "Getting started" is already on the screen, and the
    // topic's page is recognised by its heading.
    EXPECT_TRUE(s.wait_for([&] { return s.screen_contains("GETTING STARTED"); })) << s.screen_dump();
    EXPECT_FALSE(s.screen_contains("ZT.NDX"));
}

} // namespace
} // namespace zintu::test
