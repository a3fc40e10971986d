// ZINTU_CHANGED read by the real program at start, through a pseudo-terminal.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>

#include "platform/pty_session.h"

namespace zintu::test {
namespace {

constexpr int dsp_row = 16 + 35 % 8, dsp_col = 1 + 10 * (35 / 8) + 7;
constexpr int bright_yellow = 11, red = 1;  // the terminal's colour numbers

// The demo loaded and D on its first instruction: DSP differs from the chip's at the
// last stop (the load's reset). Returns DSP's foreground colour number, -1 on a failure.
int dsp_colour_after_d(PtySession& s) {
    if (!s.started() || !s.wait_for([&] { return s.screen_contains("code starts at"); })) return -1;
    s.send("\r");
    if (!s.wait_for([&] { return s.screen_contains("D=DSP_LOAD"); })) return -1;
    std::string keys;
    for (int k = 1; k < 25; ++k) keys += "\x1b[B";
    s.send(keys + "d");
    if (!s.wait_for([&] { return s.text(dsp_row, dsp_col, 8) != "00000000"; })) return -1;
    s.pump(50);
    VTermScreenCell cell = s.cell(dsp_row, dsp_col);
    return VTERM_COLOR_IS_INDEXED(&cell.fg) ? cell.fg.indexed.idx : -1;
}

PtyOptions demo_with(const std::string& setting) {
    return PtyOptions{.args = {"-DEMO.LIS"},
                      .extra_env = {"ZINTU_CHANGED=" + setting},
                      .files = {std::string(ZINTU_DATA_DIR) + "/DEMO.LIS", std::string(ZINTU_DATA_DIR) + "/zt00.rst"}};
}

TEST(ChangedRegistersAtStart, OneMarksChangedValuesInBrightYellow) {
    PtySession s(demo_with("1"));
    EXPECT_EQ(dsp_colour_after_d(s), bright_yellow) << s.screen_dump();
}

TEST(ChangedRegistersAtStart, AnUnusableValueIsNamedBeforeTheScreenAndLeavesItOff) {
    PtySession s(demo_with("on"));
    EXPECT_EQ(dsp_colour_after_d(s), red) << s.screen_dump();
    size_t warning = s.output().find("zintu: ZINTU_CHANGED=on is not 0 or 1; using 0\r\n");
    ASSERT_NE(warning, std::string::npos) << s.output();
    EXPECT_LT(warning, s.output().find("\x1b[?1049h"));
}

} // namespace
} // namespace zintu::test
