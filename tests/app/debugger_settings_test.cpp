/*
 * Runs a table of ZINTU_CHANGED values through debugger_settings_from_environment and compares
 * both the resulting switch and the warnings collected. The variable belongs to the whole process,
 * so each case sets or clears it before the call, and the teardown clears it again.
 */
#include "app/debugger_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace zintu {
namespace {

struct SwitchCase {
    const char* name;
    const char* value;  // null: unset
    bool expected;
    const char* warning;  // "" for none
};

class ChangedRegistersSetting : public ::testing::TestWithParam<SwitchCase> {
protected:
    void TearDown() override { ::unsetenv("ZINTU_CHANGED"); }
};

TEST_P(ChangedRegistersSetting, IsOnForOneOffByDefaultAndNamesAnythingElse) {
    const SwitchCase& c = GetParam();
    if (c.value != nullptr) ::setenv("ZINTU_CHANGED", c.value, 1);
    else ::unsetenv("ZINTU_CHANGED");
    std::vector<std::string> warnings;
    DebuggerSettings s = debugger_settings_from_environment(warnings);
    EXPECT_EQ(s.show_changed_registers, c.expected);
    // The streamed warnings.front() is evaluated only when the expectation fails, so the list then
    // has an element to show.
    if (*c.warning == '\0') EXPECT_TRUE(warnings.empty()) << warnings.front();
    else EXPECT_EQ(warnings, std::vector<std::string>{c.warning});
}

// The padded case pins an exact match: " 1" is refused although it holds a 1.
INSTANTIATE_TEST_SUITE_P(Values, ChangedRegistersSetting, ::testing::Values(
    SwitchCase{"Unset", nullptr, false, ""},
    SwitchCase{"Empty", "", false, ""},
    SwitchCase{"Off", "0", false, ""},
    SwitchCase{"On", "1", true, ""},
    SwitchCase{"Word", "yes", false, "zintu: ZINTU_CHANGED=yes is not 0 or 1; using 0"},
    SwitchCase{"OtherNumber", "2", false, "zintu: ZINTU_CHANGED=2 is not 0 or 1; using 0"},
    SwitchCase{"Padded", " 1", false, "zintu: ZINTU_CHANGED= 1 is not 0 or 1; using 0"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zintu
