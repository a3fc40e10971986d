// Random instruction words over random memory: the chip never crashes or reaches
// outside the simulated memory (the sanitizers watch), and always ends in a stop cause
// or keeps running in a way an abort ends.
#include <gtest/gtest.h>

#include <random>

#include "sim/script_rig.h"

namespace zintu::test {
namespace {

constexpr int runs = 3000;
constexpr uint32_t script_words = 256;

// Addresses near the script more often than not, so that jumps, tables and moves
// land on the random words rather than always in empty space.
uint32_t random_address(std::mt19937& rng) {
    switch (rng() % 4) {
    case 0: return rng();
    case 1: return 0xD800 * 16 + 0x7E00 + rng() % 0x40;  // the card's own window
    default: return script_base + (rng() % (script_words * 4));
    }
}

TEST(EngineFuzz, RandomScriptsAlwaysStopOrStayAbortable) {
    std::mt19937 rng(20261222);
    int stopped = 0, aborted = 0;
    ScriptRig rig;  // one machine: what earlier runs left in memory is more random input
    const std::vector<uint8_t> rom = rig.memory(0xF0000, 0x10000);
    for (int run = 0; run < runs; ++run) {
        // The chip and the bus as the reset file leaves them; causes read away.
        rig.set(DCNTL, 0x01);
        rig.set(DCNTL, 0x00);
        rig.set(SCNTL1, 0x08);
        rig.set(SCNTL1, 0x00);
        rig.get(DSTAT);
        rig.get(SSTAT0);
        std::vector<uint32_t> words;
        for (uint32_t k = 0; k < script_words; k += 2) {
            uint32_t w1 = rng();
            if (rng() % 3 == 0) w1 &= 0xC7FFFFFF;  // small phases and opcodes more often
            words.push_back(w1);
            words.push_back(rng() % 2 ? random_address(rng) : rng());
        }
        rig.words(script_base, words);
        rig.set32(SRTCHA, random_address(rng));
        rig.set(SFBR, uint8_t(rng()));
        rig.set(DWT, rng() % 4 == 0 ? uint8_t(rng() % 3 + 1) : 0);
        rig.start(script_base, rng() % 8 == 0);
        for (int slice = 0; slice < 8 && rig.running(); ++slice) rig.machine.advance(rng() % 2000 + 1);

        sim::Siop& chip = rig.machine.siop();
        if (!rig.running()) {
            // Stopped: by a cause, or held in reset by its own write to DCNTL.
            uint8_t istat = rig.get(ISTAT);
            EXPECT_TRUE((istat & 0x03) != 0 || chip.held_in_reset()) << "run " << run << " ISTAT " << int(istat);
            ++stopped;
            continue;
        }
        rig.abort();
        EXPECT_FALSE(rig.running()) << "run " << run;
        EXPECT_EQ(rig.get(DSTAT) & 0x10, 0x10) << "run " << run;
        ++aborted;
    }
    EXPECT_EQ(rig.memory(0xF0000, 0x10000), rom);  // writes to the ROM went nowhere
    EXPECT_GT(stopped, runs / 4);  // the mix reaches both ends
    EXPECT_GT(aborted, runs / 50);
}

} // namespace
} // namespace zintu::test
