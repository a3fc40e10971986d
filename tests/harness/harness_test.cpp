// The script a screen test drives the program with: keys held until a time or a
// condition, and steps the program never got to failing the test.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "debug/assembled_script.h"
#include "support/harness.h"

namespace zintu::test {
namespace {

constexpr uint64_t later_time = 50'000'000;  // simulated: fifty seconds of waiting

// Time passes while the chip runs: here during the keyed run's prompt, with the
// script waiting to be reselected.
TEST(HeldKeys, AKeyAtATimeArrivesOnlyOnceThatTimeHasCome) {
    AssembledScript script("start:\nWAIT RESELECT nobody\nINT 1\nnobody:\nINT 2\n");
    Harness h;
    h.press({key::enter, key::down, letter_key('d')});
    uint64_t first_look = 0;
    h.then([&] { first_look = h.machine().now(); });
    h.press(letter_key('k'));
    h.at_time(first_look + later_time, key::esc);  // closes the prompt
    h.then([&] {
        EXPECT_GE(h.machine().now(), first_look + later_time);
        EXPECT_TRUE(h.machine().siop().running());
    });
    h.press(letter_key('x'));  // gives up on the chip: "No interrupt yet"
    h.press(key::esc);         // "Still no interrupt", the chip aborted
    h.when_on_screen("Still no interrupt", key::esc);
    RunResult r = h.run(AssembledScript::args());
    EXPECT_TRUE(r.out_of_keys);
    EXPECT_FALSE(r.stalled);
}

// With the chip halted, waiting for a key passes no time: the pauses between keys
// change nothing the machine does.
TEST(HeldKeys, AKeyWaitWhileTheChipIsHaltedPassesNoTime) {
    Harness h;
    uint64_t before = 0;
    h.then([&] { before = h.machine().now(); });
    h.when([calls = 0]() mutable { return ++calls > 50; }, letter_key('f'), "fifty looks at the keyboard");
    h.then([&] {
        EXPECT_TRUE(h.on_screen("eXit")) << h.screen_dump();
        EXPECT_EQ(h.machine().now(), before);
    });
    RunResult r = h.run();
    EXPECT_TRUE(r.out_of_keys);
    EXPECT_FALSE(r.stalled);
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
