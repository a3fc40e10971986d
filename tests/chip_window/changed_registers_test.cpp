// The register window with ZINTU_CHANGED: values that differ from the chip's at its last
// stop stand out, on the real chip stepping a script of the test's own.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "chip/register_table.h"
#include "chip_window/register_window.h"
#include "debug/assembled_script.h"
#include "support/harness.h"

namespace zintu::test {
namespace {

constexpr int srtcha = 37, srtchb = 38;
constexpr uint8_t colour_value = 0x74, colour_changed = 0x0E;
constexpr uint8_t mono_value = 0x70, mono_changed = 0x0F;

// Line 2 moves into SRTCHA, lines 3 and 4 move the same value into SRTCHB.
const char* const moves = "start:\n"
                          "MOVE 0x12 TO SRTCHA0\n"
                          "MOVE 0x34 TO SRTCHB0\n"
                          "MOVE 0x34 TO SRTCHB0\n"
                          "INT 1\n";

int value_row(int k) { return 16 + k % 8; }
int value_col(int k) { return 1 + 10 * (k / 8) + 7; }
int value_width(int k) { return 2 * register_table[size_t(k)].width; }

using Values = std::array<std::string, register_count>;

Values values_shown(const Harness& h) {
    Values v;
    for (int k = 0; k < register_count; ++k) v[size_t(k)] = h.text(value_row(k), value_col(k), value_width(k));
    return v;
}

// Every cell of the screen, characters and attributes.
struct Screen {
    std::vector<uint8_t> chars, attrs;
};

Screen screen_of(const Harness& h) {
    Screen s;
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c) {
            s.chars.push_back(h.char_at(r, c));
            s.attrs.push_back(h.attr_at(r, c));
        }
    return s;
}

class ChangedRegisters : public ::testing::TestWithParam<bool> {
protected:
    bool mono() const { return GetParam(); }
    uint8_t plain() const { return mono() ? mono_value : colour_value; }
    uint8_t changed() const { return mono() ? mono_changed : colour_changed; }
    std::vector<std::string> args() const {
        std::vector<std::string> a = AssembledScript::args();
        if (mono()) a.push_back("m");
        return a;
    }

    // Every value is drawn changed exactly when it differs from the one before the step.
    void expect_changed_exactly_where_values_differ(const Values& before) {
        Values now = values_shown(h);
        for (int k = 0; k < register_count; ++k) {
            uint8_t expected = now[size_t(k)] != before[size_t(k)] ? changed() : plain();
            EXPECT_TRUE(h.attr_span(value_row(k), value_col(k), value_width(k), expected))
                << register_mnemonics[k] << " " << before[size_t(k)] << " -> " << now[size_t(k)] << "\n"
                << h.screen_dump();
        }
    }
    bool drawn_changed(int k) const { return h.attr_span(value_row(k), value_col(k), value_width(k), changed()); }

    AssembledScript script{moves};
    Harness h;
    Values before{};
};

TEST_P(ChangedRegisters, EachStepMarksWhatItChangedAndOnlyThat) {
    register_window_state.show_changes = true;
    h.press(key::enter);  // the load window's wait
    h.then([&] {
        for (int k = 0; k < register_count; ++k)
            EXPECT_TRUE(h.attr_span(value_row(k), value_col(k), value_width(k), plain())) << "after the load's reset";
        before = values_shown(h);
    });
    h.press(key::down).press(letter_key('d')).press(letter_key('s'));
    h.then([&] {
        expect_changed_exactly_where_values_differ(before);
        EXPECT_TRUE(drawn_changed(srtcha));
        EXPECT_FALSE(drawn_changed(srtchb));
        before = values_shown(h);
    });
    h.press(letter_key('s'));
    h.then([&] {
        expect_changed_exactly_where_values_differ(before);
        EXPECT_FALSE(drawn_changed(srtcha));
        EXPECT_TRUE(drawn_changed(srtchb));
        before = values_shown(h);
    });
    h.press(letter_key('s'));  // the same value again: SRTCHB is as it was at the last stop
    h.then([&] {
        expect_changed_exactly_where_values_differ(before);
        EXPECT_FALSE(drawn_changed(srtchb));
    });
    h.run(args());
}

// Off (the default), the same keys leave every cell as before: the screens differ from
// those with the setting on only in the attribute of values that changed.
TEST_P(ChangedRegisters, OffEveryScreenIsAsWithoutTheSetting) {
    auto screens = [&](bool show_changes) {
        std::vector<Screen> shots;
        Harness run;
        register_window_state.show_changes = show_changes;
        run.press(key::enter);
        run.then([&] { shots.push_back(screen_of(run)); });
        run.press(key::down).press(letter_key('d'));
        run.then([&] { shots.push_back(screen_of(run)); });
        for (int k = 0; k < 3; ++k) {
            run.press(letter_key('s'));
            run.then([&] { shots.push_back(screen_of(run)); });
        }
        run.run(args());
        return shots;
    };
    std::vector<Screen> off = screens(false), on = screens(true);
    ASSERT_EQ(off.size(), 5u);
    ASSERT_EQ(on.size(), off.size());
    int differing = 0;
    for (size_t shot = 0; shot < off.size(); ++shot) {
        EXPECT_EQ(off[shot].chars, on[shot].chars) << "shot " << shot;
        for (size_t cell = 0; cell < off[shot].attrs.size(); ++cell) {
            if (off[shot].attrs[cell] == on[shot].attrs[cell]) continue;
            ++differing;
            EXPECT_EQ(off[shot].attrs[cell], plain()) << "shot " << shot << " cell " << cell;
            EXPECT_EQ(on[shot].attrs[cell], changed()) << "shot " << shot << " cell " << cell;
        }
    }
    EXPECT_GT(differing, 0) << "the setting on showed no change at all";
}

INSTANTIATE_TEST_SUITE_P(Schemes, ChangedRegisters, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "mono" : "colour"); });

} // namespace
} // namespace zintu::test
