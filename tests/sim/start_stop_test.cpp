// Starting the chip and every way it stops, through both of the card's mappings
// where the program's side matters.
#include <gtest/gtest.h>

#include "sim/engine/script_engine.h"
#include "sim/script_rig.h"

namespace zintu::test {
namespace {

using sim::ScriptEngine;

// Instructions here take two words, except the memory move with three. INT's second word ends up
// in DSPS, which tells a test which INT stopped the script.
constexpr uint32_t int_word = 0x98080000;
constexpr uint32_t add_one_to_srtchb = 0x7E3C0100;
constexpr uint32_t jump_to_self = 0x80080000;  // with its own address as word 2
// The second word says where SIGP sends the script: an absolute address, or an offset when bit
// 0x04000000 is set.
constexpr uint32_t wait_reselect = 0x50000000;
constexpr uint32_t select_atn_id3 = 0x41080000;  // SELECT ATN, target mask 0x08: nobody there

class StartStop : public ::testing::TestWithParam<Path> {};

INSTANTIATE_TEST_SUITE_P(Both, StartStop, ::testing::Values(Path::memory, Path::ports),
                         [](const auto& info) { return std::string(path_name(info.param)); });

TEST_P(StartStop, SingleStepStopsAfterEveryInstructionWith88) {
    ScriptRig rig(GetParam());
    rig.words(script_base, {add_one_to_srtchb, 0, add_one_to_srtchb, 0, 0x80080000, script_base + 0x20, 0, 0,
                            int_word, 5});
    // An add or a jump takes 8 bytes, so the adds stop at +8 and +16. The jump at +16 then lands
    // on +0x20, past two zero words that would stop the script as illegal.
    const uint32_t stops[] = {script_base + 8, script_base + 16, script_base + 0x20};
    uint32_t at = script_base;
    for (uint32_t next : stops) {
        // Every step ends with the chip stopped, so the next one needs a new start at the DSP the
        // last one left.
        rig.start(at, true);
        rig.run(1000);
        EXPECT_EQ(rig.get(ISTAT), 0x01);
        EXPECT_EQ(rig.get(DSTAT), 0x88);
        EXPECT_EQ(rig.get(ISTAT), 0x00);
        at = rig.get32(DSP);
        EXPECT_EQ(at, next);
    }
    EXPECT_EQ(rig.get(SRTCHB), 2);
    rig.start(at, true);  // stepping onto the interrupt instruction reports both
    rig.run(1000);
    // Single step 0x08 and interrupt instruction 0x04 arrive together, beside FIFO empty 0x80.
    EXPECT_EQ(rig.get(DSTAT), 0x8C);
    EXPECT_EQ(rig.get32(DSPS), 5u);
    EXPECT_EQ(rig.get32(DSP), script_base + 0x28);
}

TEST_P(StartStop, SingleStepOntoAnIllegalWordReportsBoth) {
    ScriptRig rig(GetParam());
    rig.start(script_base, true);  // empty memory
    rig.run(100);
    // Single step 0x08 and illegal instruction 0x01, with FIFO empty 0x80.
    EXPECT_EQ(rig.get(DSTAT), 0x89);
}

TEST_P(StartStop, DspTopByteStartsUnlessManualStart) {
    ScriptRig rig(GetParam());
    rig.words(script_base, {int_word, 9});
    rig.set(DMODE, 0x00);
    rig.set32(DSP, script_base);
    rig.run(100);
    EXPECT_EQ(rig.get(DSTAT), 0x84);
    EXPECT_EQ(rig.get32(DSPS), 9u);

    rig.set(DMODE, 0x01);
    rig.set32(DSP, script_base);
    rig.run(100);
    // The earlier DSTAT read already took the first run's 0x04, so a bare 0x80 here means no new
    // stop.
    EXPECT_EQ(rig.get(DSTAT), 0x80);  // nothing ran
    EXPECT_EQ(rig.get32(DSP), script_base);
    rig.set(DCNTL, 0x04);
    rig.run(100);
    EXPECT_EQ(rig.get(DSTAT), 0x84);
}

TEST_P(StartStop, AScriptThatLoopsForeverKeepsRunningAndStaysAbortable) {
    ScriptRig rig(GetParam());
    rig.words(script_base, {add_one_to_srtchb, 0, jump_to_self, script_base});
    rig.start(script_base);
    rig.run(3'000'000, 1'000'000);
    EXPECT_TRUE(rig.running());
    EXPECT_EQ(rig.get(ISTAT), 0x00);
    rig.abort();
    EXPECT_FALSE(rig.running());
    EXPECT_EQ(rig.get(DSTAT), 0x90);
    // The abort may fall before either instruction of the loop, the add at +0 or the jump at +8,
    // so both addresses are right.
    uint32_t dsp = rig.get32(DSP);
    EXPECT_TRUE(dsp == script_base || dsp == script_base + 8) << std::hex << dsp;
}

TEST_P(StartStop, AbortEndsAWaitForReselection) {
    ScriptRig rig(GetParam());
    rig.words(script_base, {wait_reselect, script_base + 0x40});
    rig.start(script_base);
    rig.run(1'000'000);
    ASSERT_TRUE(rig.running());
    rig.abort();
    EXPECT_EQ(rig.get(ISTAT), 0x01);
    EXPECT_EQ(rig.get(DSTAT), 0x90);
    // DSP already points past the two words of the wait when the abort ends it.
    EXPECT_EQ(rig.get32(DSP), script_base + 8);
}

TEST_P(StartStop, SigpSendsAWaitForReselectionToItsAddress) {
    struct Case {
        uint32_t w1, w2, lands;
    };
    // Offsets are signed 24-bit values counted from the next instruction, at +8: 8 + 0x38 = 0x40,
    // and 0xFFFFF8 is -8, which leads back to +0.
    const Case cases[] = {{wait_reselect, script_base + 0x40, script_base + 0x40},
                          {wait_reselect | 0x04000000, 0x38, script_base + 0x40},           // relative
                          {wait_reselect | 0x04000000, 0xFFFFF8, script_base}};             // backwards
    for (const Case& c : cases) {
        ScriptRig rig(GetParam());
        rig.words(script_base, {c.w1, c.w2});
        rig.words(script_base + 0x40, {int_word, 4});
        rig.start(script_base);
        rig.run(50'000);
        ASSERT_TRUE(rig.running());
        rig.set(ISTAT, 0x20);
        rig.run(10);
        if (c.lands == script_base + 0x40) {
            EXPECT_EQ(rig.get(DSTAT), 0x84);
            EXPECT_EQ(rig.get32(DSP), c.lands + 8);
        } else {
            // This target is the wait itself, so there is no INT to stop on. Nothing but the write
            // to ISTAT below clears SIGP, so it still reads 0x20.
            EXPECT_TRUE(rig.running());  // back on the wait, which SIGP sends back again
            EXPECT_EQ(rig.get(ISTAT), 0x20);
        }
        rig.set(ISTAT, 0x00);
    }
    // SIGP set before the wait begins: it jumps at once.
    ScriptRig rig(GetParam());
    rig.words(script_base, {wait_reselect, script_base + 0x40});
    rig.words(script_base + 0x40, {int_word, 4});
    rig.set(ISTAT, 0x20);
    rig.start(script_base);
    // Two units are enough for the wait and the INT, so no time was spent waiting.
    rig.run(2);
    EXPECT_EQ(rig.get(DSTAT), 0x84);
}

TEST(Watchdog, FiresAfterDwtMillisecondsOfWaiting) {
    ScriptRig rig;
    rig.words(script_base, {wait_reselect, script_base + 0x40});
    rig.set(DWT, 3);
    rig.start(script_base);
    // Ends 10 units short of the limit, and the 20 units after it cross the limit by 10. That pins
    // the timeout from both sides.
    rig.run(3 * ScriptEngine::watchdog_units_per_count - 10, 100);
    EXPECT_TRUE(rig.running());
    rig.run(20, 1);
    EXPECT_FALSE(rig.running());
    EXPECT_EQ(rig.get(DSTAT), 0x82);
    EXPECT_EQ(rig.get32(DSP), script_base + 8);
}

TEST(Watchdog, NeverFiresWhileTheScriptRuns) {
    ScriptRig rig;
    rig.words(script_base, {jump_to_self, script_base});
    // The shortest nonzero limit. The loop runs far longer than that but never waits, and only
    // waiting counts.
    rig.set(DWT, 1);
    rig.start(script_base);
    rig.run(100'000, 500);
    EXPECT_TRUE(rig.running());
}

TEST(BusGrant, NoFetchUntilTheChannelIsCascadedAndUnmasked) {
    ScriptRig rig;
    rig.deny_bus();
    rig.words(script_base, {int_word, 3});
    rig.start(script_base);
    rig.run(1'000'000);
    EXPECT_TRUE(rig.running());
    // The chip counts as running while it waits for the bus, but DSP moves only once an
    // instruction is fetched.
    EXPECT_EQ(rig.get32(DSP), script_base);  // not even fetched
    EXPECT_EQ(rig.get(ISTAT), 0x00);
    rig.grant_bus();
    rig.run(10);
    EXPECT_EQ(rig.get(DSTAT), 0x84);

    // An abort ends the wait for the bus.
    rig.deny_bus();
    rig.start(script_base);
    rig.run(1000);
    rig.abort();
    EXPECT_EQ(rig.get(DSTAT), 0x90);

    // The watchdog counts each wait afresh: one for the bus, then one for a reselection.
    {
        // The bus wait takes 1500 units and the reselection wait 1500, then 600 more. A count
        // shared by both waits would stand at 3000 by the first check and have fired; a fresh one
        // stands at 1500 there and fires on the way to 2100.
        ScriptRig again;
        again.words(script_base, {wait_reselect, script_base + 0x40});
        again.set(DWT, 2);
        again.deny_bus();
        again.start(script_base);
        again.run(1500);
        again.grant_bus();
        again.run(1500);
        EXPECT_TRUE(again.running());
        again.run(600);
        EXPECT_EQ(again.get(DSTAT), 0x82);
    }

    // With the watchdog set, the wait for the bus ends in it.
    rig.deny_bus();
    rig.set(DWT, 2);
    rig.start(script_base);
    rig.run(2 * ScriptEngine::watchdog_units_per_count);
    EXPECT_EQ(rig.get(DSTAT), 0x82);
    // Still the first instruction, since nothing was fetched. A watchdog that ends a reselection
    // wait leaves DSP at +8 instead.
    EXPECT_EQ(rig.get32(DSP), script_base);
}

TEST(SoftwareReset, HoldsTheChipUntilReleasedAndForgetsTheScript) {
    ScriptRig rig;
    // The jump at +8 targets itself, so the add runs once and SRTCHB is nonzero before the reset
    // clears it.
    rig.words(script_base, {add_one_to_srtchb, 0, jump_to_self, script_base + 8});
    rig.start(script_base);
    rig.run(1000);
    ASSERT_TRUE(rig.running());
    rig.set(DCNTL, 0x01);
    rig.run(1000);
    EXPECT_FALSE(rig.running());
    EXPECT_EQ(rig.get(SRTCHB), 0x00);
    EXPECT_EQ(rig.get32(DSP), 0u);
    rig.set(DCNTL, 0x00);
    EXPECT_FALSE(rig.machine.siop().held_in_reset());
    // Time passes after the release to show that the old script doesn't resume; it takes a new
    // start.
    rig.run(1000);
    EXPECT_FALSE(rig.running());
    EXPECT_EQ(rig.get(DSTAT), 0x80);  // a reset is no stop cause
}

TEST(ScsiReset, StopsAWaitingScriptWithTheResetReceived) {
    ScriptRig rig;
    rig.words(script_base, {wait_reselect, script_base + 0x40});
    rig.start(script_base);
    rig.run(1000);
    rig.set(SCNTL1, 0x08);
    // Releasing RST doesn't withdraw the cause, which stays latched until SSTAT0 is read.
    rig.set(SCNTL1, 0x00);
    EXPECT_FALSE(rig.running());
    EXPECT_EQ(rig.get(ISTAT), 0x02);
    EXPECT_EQ(rig.get(SSTAT0), 0x02);
    EXPECT_EQ(rig.get(DSTAT), 0x80);
}

TEST(StackedCauses, ADmaAndAScsiCauseWaitTogetherUntilEachIsRead) {
    ScriptRig rig;
    rig.words(script_base, {int_word, 1});
    rig.start(script_base);
    rig.run(10);
    rig.set(SCNTL1, 0x08);  // a SCSI reset while the interrupt is still unread
    rig.set(SCNTL1, 0x00);
    EXPECT_EQ(rig.get(ISTAT), 0x03);
    EXPECT_EQ(rig.get(DSTAT), 0x84);
    EXPECT_EQ(rig.get(ISTAT), 0x02);
    EXPECT_EQ(rig.get(SSTAT0), 0x02);
    EXPECT_EQ(rig.get(ISTAT), 0x00);
}

TEST(SelectionTimeout, AnEmptyIdTimesOutAfterItsTime) {
    ScriptRig rig;
    rig.words(script_base, {select_atn_id3, script_base + 0x40});
    rig.start(script_base);
    rig.run(ScriptEngine::selection_timeout_units - 10, 1000);
    EXPECT_TRUE(rig.running());
    // Masked because ATN, 0x08, is driven as well and the whole register would read 0x18.
    EXPECT_EQ(rig.get(SBCL) & 0x10, 0x10);  // SEL held while it waits
    rig.run(20);
    EXPECT_FALSE(rig.running());
    EXPECT_EQ(rig.get(ISTAT), 0x02);
    EXPECT_EQ(rig.get(SSTAT0), 0x20);
    EXPECT_EQ(rig.get(DSTAT), 0x80);
    EXPECT_EQ(rig.get(SBCL), 0x00);
    // The script stops behind the selection and does not go to the address in its second word.
    EXPECT_EQ(rig.get32(DSP), script_base + 8);
}

TEST(SelectionTimeout, AnAbortGivesTheSelectionUp) {
    ScriptRig rig;
    rig.words(script_base, {select_atn_id3, script_base + 0x40});
    rig.start(script_base);
    rig.run(1000);
    EXPECT_EQ(rig.get(SBCL), 0x18);  // SEL and ATN
    rig.abort();
    EXPECT_EQ(rig.get(SBCL), 0x00);
    EXPECT_EQ(rig.get(DSTAT), 0x90);
    // An abort is a DMA cause, so no selection timeout may be reported beside it.
    EXPECT_EQ(rig.get(SSTAT0), 0x00);
}

TEST(Time, ThinSlicesGiveTheSameRunAsOneLargeSlice) {
    auto run = [](uint32_t slice) {
        ScriptRig rig;
        // SRTCHB0 counts to 0x40 in a loop, then a memory move of 64 bytes, then INT.
        rig.words(script_base, {add_one_to_srtchb, 0, 0x723C0000, 0, 0x80040040, script_base, 0xC0000040, data_base,
                                data_base + 0x100, int_word, 1});
        // 63 * 3 = 189 still fits a byte, so all 64 values differ and a misplaced byte shows.
        for (uint32_t k = 0; k < 64; ++k) rig.machine.mem_write(data_base + k, uint8_t(k * 3));
        rig.start(script_base);
        uint64_t spent = 0;
        // The limit keeps a script that never stops from hanging the test.
        while (rig.running() && spent < 100'000) {
            rig.machine.advance(slice);
            spent += slice;
        }
        return std::make_pair(spent, rig.memory(data_base + 0x100, 64));
    };
    auto one = run(1), big = run(100'000);
    EXPECT_EQ(one.second, big.second);
    // 192 + 1 + 16 + 1 = 210 units, the 64 bytes moving at 4 per unit. Only the run in slices of 1
    // can be checked like this: the large slice counts as a full 100'000 however early the script
    // ends.
    EXPECT_EQ(one.first, 3 * 64 + 1 + 16 + 1);  // three instructions a pass, the move and its bytes, INT
}

} // namespace
} // namespace zintu::test
