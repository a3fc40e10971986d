// The real program started with machine settings from the environment: warnings and
// refusals are on the terminal before the screen is taken.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <fstream>

#include "platform/pty_session.h"
#include "support/temp_folder.h"

namespace zintu::test {
namespace {

// Runs the real program as a child on a pseudo-terminal with extra environment variables, then
// judges it by its captured output and its exit status. The first test gives values the program
// can replace, and compares positions in that one output to show that the warnings come before the
// switch to the alternate screen. The parameterised test gives paths the program can't use, and
// expects exit status 1, a message naming the path and no switch at all.
constexpr const char* take_screen = "\x1b[?1049h";  // the alternate screen

bool main_screen_shown(const PtySession& s) { return s.text(1, 4, 4) == "File"; }

// Where a line appears in the child's output; npos when it does not.
size_t position_of(const PtySession& s, const std::string& line) { return s.output().find(line + "\r\n"); }

TEST(StartUpSettings, UnusableValuesAreNamedBeforeTheScreenIsTaken) {
    PtySession s(PtyOptions{.extra_env = {"ZINTU_CARD_SEGMENT=zz", "ZINTU_CARD_DMA=9"}});
    ASSERT_TRUE(s.started());
    ASSERT_TRUE(s.wait_for([&] { return main_screen_shown(s); })) << s.output();
    size_t screen = s.output().find(take_screen);
    // A warning that is missing gives npos, the largest size_t, so the EXPECT_LT checks below fail
    // for it too. A missing screen switch would give npos as well and let both comparisons pass,
    // which is why it is asserted first.
    size_t segment = position_of(s, "zintu: ZINTU_CARD_SEGMENT=zz is not a hexadecimal segment from 0 to FFFF; using D800");
    size_t dma = position_of(s, "zintu: ZINTU_CARD_DMA=9 is not a DMA channel from 5 to 7; using 5");
    ASSERT_NE(screen, std::string::npos);
    EXPECT_LT(segment, screen) << s.output();
    EXPECT_LT(dma, screen) << s.output();
    s.send("fx");
    int status = 0;
    ASSERT_TRUE(s.wait_exit(status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

struct RefusalCase {
    const char* name;
    const char* variable;
    const char* message_start;  // the path follows
};

class StartUpRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(StartUpRefusal, EndsWithStatusOneAndNeverTakesTheScreen) {
    TempFolder folder(TempFolder::stay_outside);
    std::string path = folder / "bad";
    // The temporary stream closes at the end of this statement, so all 100 bytes are in the file
    // before the child starts.
    std::ofstream(path, std::ios::binary) << std::string(100, 'x');  // no image, and for a trace:
    if (std::string(GetParam().variable) == "ZINTU_TRACE") path = folder.path();  // a folder
    PtySession s(PtyOptions{.extra_env = {std::string(GetParam().variable) + "=" + path}});
    ASSERT_TRUE(s.started());
    int status = 0;
    ASSERT_TRUE(s.wait_exit(status)) << s.output();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    // Reads what may still be waiting in the terminal after the exit, so that the search for the
    // message and the check that the screen was not taken see the full output.
    s.pump(50);
    EXPECT_NE(s.output().find(std::string(GetParam().message_start) + path), std::string::npos) << s.output();
    EXPECT_EQ(s.output().find(take_screen), std::string::npos) << "the screen was taken";
}

INSTANTIATE_TEST_SUITE_P(Files, StartUpRefusal, ::testing::Values(
    RefusalCase{"DiskImageNotWholeBlocks", "ZINTU_DISK_IMAGE", "zintu: disk image "},
    RefusalCase{"TraceFileAFolder", "ZINTU_TRACE", "zintu: trace file "},
    RefusalCase{"BusDescriptionNotToml", "ZINTU_BUS", "zintu: "},
    RefusalCase{"HostProgramNotLua", "ZINTU_HOST", "zintu: ZINTU_HOST: "}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zintu::test
