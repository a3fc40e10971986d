// ESCDELAY is read as the other settings are: a value that cannot be used is named,
// with the delay used instead, before the screen is taken.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/esc_delay.h"
#include "platform/pty_session.h"

namespace zintu {
namespace {

// One setting and its outcome. A case with named set needs a value that is not null, since the
// expected warning is built from it.
struct DelayCase {
    const char* name;
    const char* value;  // null: not set
    int used;
    // Whether a warning must name the value.
    bool named;
};

class EscDelaySetting : public ::testing::TestWithParam<DelayCase> {
protected:
    // The environment belongs to the whole process, so a value left set would reach the tests that
    // run later.
    ~EscDelaySetting() override { ::unsetenv("ESCDELAY"); }
};

TEST_P(EscDelaySetting, IsUsedOrNamedWithTheDelayUsedInstead) {
    const DelayCase& c = GetParam();
    if (c.value != nullptr) ::setenv("ESCDELAY", c.value, 1);
    else ::unsetenv("ESCDELAY");
    std::vector<std::string> warnings;
    EXPECT_EQ(esc_delay_from_environment(&warnings), c.used);
    if (c.named) {
        // Asserted rather than expected, because the next check indexes the first warning.
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0], std::string("zintu: ESCDELAY=") + c.value +
                                   " is not a number of milliseconds from 1 to 1000; using " + std::to_string(c.used));
    } else {
        // The streamed text is evaluated only when the check fails, so the empty list is not
        // indexed.
        EXPECT_TRUE(warnings.empty()) << warnings[0];
    }
}

// An empty value counts as not set and gives no warning. 5000 is a number above the range and is
// cut to 1000, but the twenty-digit value gives the default of 25, like text. The case names
// become test names, hence the underscores.
INSTANTIATE_TEST_SUITE_P(Values, EscDelaySetting,
                         ::testing::Values(DelayCase{"unset", nullptr, 25, false}, DelayCase{"empty", "", 25, false},
                                           DelayCase{"plain", "100", 100, false}, DelayCase{"longest", "1000", 1000, false},
                                           DelayCase{"too_long", "5000", 1000, true}, DelayCase{"zero", "0", 25, true},
                                           DelayCase{"negative", "-5", 25, true}, DelayCase{"words", "abc", 25, true},
                                           DelayCase{"trailing_text", "50ms", 25, true},
                                           DelayCase{"huge", "99999999999999999999", 25, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EscDelaySettingOnStart, IsNamedBeforeTheScreenIsTaken) {
    test::PtySession s(test::PtyOptions{.extra_env = {"ESCDELAY=slow"}});
    // Once the menu shows, both the warning and the switch to the screen are in the output and can
    // be compared.
    ASSERT_TRUE(s.wait_for([&] { return s.text(1, 4, 4) == "File"; })) << s.output();
    // The line ends in CR LF because the terminal side turns the program's LF into both.
    size_t line = s.output().find("zintu: ESCDELAY=slow is not a number of milliseconds from 1 to 1000; using 25\r\n");
    // This sequence switches to the alternate screen; a warning written after it would be lost
    // among the drawing.
    size_t screen = s.output().find("\x1b[?1049h");
    ASSERT_NE(line, std::string::npos) << s.output();
    EXPECT_LT(line, screen);
    // These two keys end the program, which must then exit by itself with status 0.
    s.send("fx");
    int status = 0;
    ASSERT_TRUE(s.wait_exit(status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

} // namespace
} // namespace zintu
