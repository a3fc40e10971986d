// The script a screen test drives the program with: keys held until a time or a
// condition, and steps the program never got to failing the test.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "support/harness.h"

namespace zintu::test {
namespace {

constexpr uint64_t later_time = 50'000'000;  // simulated: fifty seconds of waiting

TEST(HeldKeys, AKeyAtATimeArrivesOnlyOnceThatTimeHasCome) {
    Harness h;
    uint64_t first_look = 0;
    h.then([&] { first_look = h.machine().now(); });
    h.at_time(later_time, letter_key('f'));
    h.then([&] {
        EXPECT_GE(h.machine().now(), later_time);
        EXPECT_TRUE(h.on_screen("eXit")) << h.screen_dump();
    });
    RunResult r = h.run();
    EXPECT_TRUE(r.out_of_keys);
    EXPECT_FALSE(r.stalled);
    EXPECT_LT(first_look, later_time);  // the bar was waiting long before the key came
}

TEST(HeldKeys, AKeyWaitsForItsTextOnTheScreen) {
    Harness h;
    h.press(letter_key('f')).when_on_screen("eXit", letter_key('x'));
    RunResult r = h.run();
    EXPECT_FALSE(r.out_of_keys);  // X reached the open File menu and ended the program
    EXPECT_EQ(r.status, 0);
}

TEST(HeldKeys, AKeyForAStoppedChipComesAtOnceWhenTheChipIsIdle) {
    Harness h;
    h.when_stopped(letter_key('f')).then([&] { EXPECT_TRUE(h.on_screen("eXit")); });
    EXPECT_FALSE(h.run().stalled);
}

TEST(HeldKeys, AKeyWhoseConditionNeverHoldsStallsTheRunAndFailsTheTest) {
    RunResult r;
    EXPECT_NONFATAL_FAILURE(
        {
            Harness inner;
            inner.when_running(letter_key('f'));  // nothing starts the chip on the menu bar
            r = inner.run();
        },
        "a key held for \"the chip is running\" never came");
    EXPECT_TRUE(r.stalled);
    EXPECT_TRUE(r.out_of_keys);
}

TEST(UnreachedChecks, ACheckAfterTheProgramEndedFailsTheTest) {
    EXPECT_NONFATAL_FAILURE(
        {
            Harness inner;
            inner.press({letter_key('f'), letter_key('x')}).then([] {});
            inner.run();
        },
        "1 queued check(s) never ran");
}

TEST(UnreachedChecks, ACheckQueuedWithoutARunFailsTheTest) {
    EXPECT_NONFATAL_FAILURE(
        {
            Harness inner;
            inner.then([] {});
        },
        "1 queued check(s) never ran");
}

TEST(UnreachedChecks, EachUnreachedCheckIsReportedOnce) {
    // Reported at the end of the run; the harness going away adds nothing.
    EXPECT_NONFATAL_FAILURE(
        {
            Harness inner;
            inner.press({letter_key('f'), letter_key('x')}).then([] {}).then([] {});
            inner.run();
        },
        "2 queued check(s) never ran");
}

} // namespace
} // namespace zintu::test
