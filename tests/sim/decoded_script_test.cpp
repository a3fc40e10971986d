// The engine keeps instructions decoded per address: whoever writes memory under them
// (the script itself, the program through the primitives or through a pointer to its
// own memory), the next fetch there runs the words memory holds.
#include <gtest/gtest.h>

#include "platform/little_endian.h"
#include "sim/script_rig.h"

namespace zintu::test {
namespace {

using namespace words;

constexpr uint32_t add_one_to_srtchb = 0x7E3C0100;

// loop: SRTCHB0 += 1; (patch slot) JUMP loop — run a while, so that the loop's words
// are decoded, then the jump is rewritten into INT 7 by `rewrite`.
template <typename Rewrite>
void loop_then_rewrite(Rewrite rewrite) {
    ScriptRig rig;
    rig.words(script_base, {add_one_to_srtchb, 0, jump, script_base});
    rig.start(script_base);
    rig.run(1000);
    ASSERT_TRUE(rig.running());
    rewrite(rig, script_base + 8);
    rig.run(100);
    EXPECT_FALSE(rig.running());
    EXPECT_EQ(rig.get(DSTAT), 0x84);
    EXPECT_EQ(rig.get32(DSPS), 7u);
    EXPECT_EQ(rig.get32(DSP), script_base + 16);
}

TEST(DecodedScript, TheProgramsWriteThroughThePrimitivesIsFetched) {
    loop_then_rewrite([](ScriptRig& rig, uint32_t at) { rig.words(at, {int_always, 7}); });
}

TEST(DecodedScript, AWriteThroughAPointerToTheProgramsMemoryIsFetched) {
    loop_then_rewrite([](ScriptRig& rig, uint32_t at) {
        uint8_t* p = rig.machine.memory_block(at, 8);
        ASSERT_NE(p, nullptr);
        put_le32(p, int_always);
        put_le32(p + 4, 7);
    });
}

// The script rewrites an instruction it has already run: a memory move copies new words
// over the JUMP on the loop's second pass, and the third pass runs them. Free running,
// in thin slices and single-stepped alike.
TEST(DecodedScript, AScriptThatRewritesItselfRunsItsNewWords) {
    for (int mode = 0; mode < 3; ++mode) {
        ScriptRig rig;
        const uint32_t patch = data_base;
        rig.words(patch, {int_always, 9});
        // 0: SFBR += 1; 8: JUMP 0x18 IF DATA 2; 0x10: JUMP 0; 0x18: MOVE MEMORY 8 from
        // the patch to 0x10; 0x24: JUMP 0. Pass 3 finds INT 9 at 0x10.
        rig.words(script_base, {0x7E080100, 0, 0x800C0002, script_base + 0x18, jump, script_base,
                                memory_move(8), patch, script_base + 0x10, jump, script_base});
        rig.set(SFBR, 0);
        uint8_t dstat;
        if (mode == 2) {
            dstat = rig.run_stepwise(script_base);
        } else {
            rig.start(script_base);
            rig.run(1000, mode == 0 ? 0 : 1);
            dstat = rig.get(DSTAT);
        }
        EXPECT_EQ(dstat & ~0x08, 0x84) << "mode " << mode;
        EXPECT_EQ(rig.get32(DSPS), 9u) << "mode " << mode;
        EXPECT_EQ(rig.get(SFBR), 3) << "mode " << mode;
        EXPECT_EQ(rig.get32(DSP), script_base + 0x18) << "mode " << mode;
    }
}

} // namespace
} // namespace zintu::test
