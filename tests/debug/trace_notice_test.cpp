// A chip trace that loses lines (ZINTU_TRACE on a full device) is said once, in a box
// after the run's own stop report; the run itself is the same.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/harness.h"
#include "support/temp_folder.h"

namespace zintu::test {
namespace {

sim::MachineSettings trace_to_full_device() {
    sim::MachineSettings settings;
    settings.trace_file = "/dev/full";
    return settings;
}

TEST(TraceNotice, ATraceThatLostLinesIsSaidOnceAfterTheRun) {
    TempFolder temp;
    std::filesystem::copy_file(std::string(ZINTU_DATA_DIR) + "/zt00.rst", temp / "zt00.rst");
    std::filesystem::copy_file(std::string(ZINTU_DATA_DIR) + "/DEMO.LIS", temp / "T.LIS");
    Harness h(trace_to_full_device());
    h.press(key::enter);  // the load window's wait
    for (int k = 1; k < 25; ++k) h.press(key::down);
    // Each box closed as it shows, with what else it said.
    std::vector<std::string> shown;
    auto close_box = [&](const std::string& text, const std::string& also) {
        h.when([&h, &shown, text, also] {
            if (!h.on_screen(text)) return false;
            shown.push_back(text + (h.on_screen(also) ? " / " + also : ""));
            return true;
        }, letter_key('x'), "a box with " + text);
    };
    const std::string reason = "lost lines (No space left on device)";
    h.press(letter_key('d')).press(letter_key('r'));
    close_box("DMA Interrupt received", reason);
    close_box("The chip's trace file is incomplete:", reason);
    h.press(letter_key('r'));  // a second run: its stop report, and no second notice
    close_box("DMA Interrupt received", "trace file is incomplete");
    h.then([&h] { EXPECT_FALSE(h.on_screen("trace file is incomplete")) << h.screen_dump(); });
    h.run({"-T.LIS"});
    EXPECT_EQ(shown, (std::vector<std::string>{"DMA Interrupt received", "The chip's trace file is incomplete: / " + reason,
                                               "DMA Interrupt received"}));
}

// A waveform that cannot be written is said the same way, once.
TEST(TraceNotice, AWaveformThatLostChangesIsSaidOnceAfterTheRun) {
    TempFolder temp;
    std::filesystem::copy_file(std::string(ZINTU_DATA_DIR) + "/zt00.rst", temp / "zt00.rst");
    std::filesystem::copy_file(std::string(ZINTU_DATA_DIR) + "/DEMO.LIS", temp / "T.LIS");
    sim::MachineSettings settings;
    settings.vcd_file = "/dev/full";
    Harness h(settings);
    h.press(key::enter);
    for (int k = 1; k < 25; ++k) h.press(key::down);
    int notices = 0;
    auto close_box = [&](const std::string& text) {
        h.when([&h, &notices, text] {
            if (!h.on_screen(text)) return false;
            notices += h.on_screen("The waveform file is incomplete:") && h.on_screen("lost changes (No space left on device)");
            return true;
        }, letter_key('x'), "a box with " + text);
    };
    h.press(letter_key('d')).press(letter_key('r'));
    close_box("DMA Interrupt received");
    close_box("The waveform file is incomplete:");
    h.press(letter_key('r'));
    close_box("DMA Interrupt received");
    h.then([&h] { EXPECT_FALSE(h.on_screen("waveform file is incomplete")) << h.screen_dump(); });
    h.run({"-T.LIS"});
    EXPECT_EQ(notices, 1);
}

} // namespace
} // namespace zintu::test
