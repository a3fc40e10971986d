#include <gtest/gtest.h>

#include <cstdlib>

#include "sim/machine.h"
#include "support/test_names.h"

namespace zintu::sim {
namespace {

struct SettingCase {
    const char* segment;
    const char* port;
    const char* dma;
    uint16_t expected_segment;
    uint16_t expected_port;
    int expected_dma;
};

class MachineSettingsFromEnvironment : public ::testing::TestWithParam<SettingCase> {
protected:
    void TearDown() override {
        ::unsetenv("ZINTU_CARD_SEGMENT");
        ::unsetenv("ZINTU_CARD_PORT");
        ::unsetenv("ZINTU_CARD_DMA");
    }
};

TEST_P(MachineSettingsFromEnvironment, ReadsHexadecimalAndKeepsDefaultsForNonsense) {
    const SettingCase& c = GetParam();
    ::setenv("ZINTU_CARD_SEGMENT", c.segment, 1);
    ::setenv("ZINTU_CARD_PORT", c.port, 1);
    ::setenv("ZINTU_CARD_DMA", c.dma, 1);
    MachineSettings s = settings_from_environment();
    EXPECT_EQ(s.card_segment, c.expected_segment);
    EXPECT_EQ(s.card_port, c.expected_port);
    EXPECT_EQ(s.card_dma_channel, c.expected_dma);
}

INSTANTIATE_TEST_SUITE_P(Values, MachineSettingsFromEnvironment, ::testing::Values(
    SettingCase{"C800", "0x340", "6", 0xC800, 0x340, 6},
    SettingCase{"0xd000", "280", "7", 0xD000, 0x280, 7},
    SettingCase{"", "", "", 0xD800, 0x300, 5},
    SettingCase{"D8OO", "-1", "4", 0xD800, 0x300, 5},
    SettingCase{"10000", "FFF0", "8", 0xD800, 0x300, 5}),
    [](const ::testing::TestParamInfo<SettingCase>& info) {
        const SettingCase& c = info.param;
        return "Segment_" + test::readable_test_name(c.segment) + "_Port_" + test::readable_test_name(c.port) +
               "_Dma_" + test::readable_test_name(c.dma);
    });

} // namespace
} // namespace zintu::sim
