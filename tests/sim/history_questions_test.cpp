// Going back to a cause through the machine's history: the last write into a byte (the
// chip's move, the program's poke), pressed again the write before it, found across
// kept states and said when it lies before the history; and the reverse continue to
// where a breakpoint or a watch set now last stopped the chip, or would have.
#include <gtest/gtest.h>

#include <vector>

#include "sim/history_rig.h"
#include "sim/machine/machine_state.h"

namespace zintu::test {
namespace {

using namespace sim::siop_offset;
using namespace script;
using sim::MachineHistory;

constexpr uint32_t start = 0x20000;
constexpr uint32_t byte = 0x41000, ones = 0x40000, twos = 0x40001;
constexpr int int_stop = 0x84;

constexpr uint32_t memory_move(uint32_t count) { return 0xC0000000u | count; }

// 1: byte := 0x11, 2: an add, 3: byte := 0x22, 4: INT 1.
std::vector<uint32_t> two_writes() {
    return {memory_move(1), ones, byte,       // 20000
            add_to_register(SRTCHB, 1), 0,    // 2000c
            memory_move(1), twos, byte,       // 20014
            interrupt, 1};                    // 20020
}

void prepare(HistoryRig& rig, const std::vector<uint32_t>& words) {
    rig.load_bytes(ones, {0x11, 0x22});
    rig.load(start, words);
    rig.load_dsp(start);
}

uint8_t byte_now(HistoryRig& rig) { return *rig.machine.memory_block(byte, 1); }

TEST(WhoWrote, GoesBackToJustAfterEachWriteInTurnThenSaysTheHistoryHoldsNoEarlier) {
    HistoryRig rig;
    prepare(rig, two_writes());
    rig.run();
    ASSERT_EQ(rig.wait_for_stop(), int_stop);

    ByteWriteAnswer last = rig.history.back_to_last_write(byte);
    ASSERT_EQ(last.result, ByteWriteAnswer::Result::found);
    EXPECT_EQ(last.write.by, ByteWrite::By::chip);
    EXPECT_EQ(last.write.old_value, 0x11);
    EXPECT_EQ(last.write.new_value, 0x22);
    EXPECT_EQ(last.write.instructions, 3u);
    EXPECT_EQ(last.write.instruction, start + 0x14);
    EXPECT_EQ(rig.history.instructions(), 3u);
    EXPECT_EQ(byte_now(rig), 0x22);
    EXPECT_EQ(rig.get32(DSP), start + 0x20) << "just after the writing instruction";

    rig.registers();  // every window reads the registers: the machine has not moved on
    ByteWriteAnswer before = rig.history.back_to_last_write(byte);
    ASSERT_EQ(before.result, ByteWriteAnswer::Result::found);
    EXPECT_EQ(before.write.old_value, 0x00);
    EXPECT_EQ(before.write.new_value, 0x11);
    EXPECT_EQ(before.write.instructions, 1u);
    EXPECT_EQ(rig.history.instructions(), 1u);
    EXPECT_EQ(byte_now(rig), 0x11);
    EXPECT_EQ(rig.get32(DSP), start + 0x0c);

    EXPECT_EQ(rig.history.back_to_last_write(byte).result, ByteWriteAnswer::Result::before_history);
    EXPECT_EQ(rig.history.instructions(), 1u) << "no answer moves nothing";

    // Forward again from there: the same run.
    rig.run();
    ASSERT_EQ(rig.wait_for_stop(), int_stop);
    EXPECT_EQ(byte_now(rig), 0x22);
    EXPECT_EQ(rig.history.divergences(), 0u);
}

TEST(WhoWrote, APokeIsTheProgramsWriteAndTheChipsComesBeforeIt) {
    HistoryRig rig;
    prepare(rig, two_writes());
    rig.run();
    ASSERT_EQ(rig.wait_for_stop(), int_stop);
    rig.history.mem_write(byte, 0x5a);
    rig.history.advance(4);

    ByteWriteAnswer poke = rig.history.back_to_last_write(byte);
    ASSERT_EQ(poke.result, ByteWriteAnswer::Result::found);
    EXPECT_EQ(poke.write.by, ByteWrite::By::access);
    EXPECT_EQ(poke.write.old_value, 0x22);
    EXPECT_EQ(poke.write.new_value, 0x5a);
    EXPECT_EQ(byte_now(rig), 0x5a);
    EXPECT_EQ(rig.history.instructions(), 4u);

    ByteWriteAnswer chip = rig.history.back_to_last_write(byte);
    ASSERT_EQ(chip.result, ByteWriteAnswer::Result::found);
    EXPECT_EQ(chip.write.by, ByteWrite::By::chip);
    EXPECT_EQ(chip.write.new_value, 0x22);
    EXPECT_EQ(byte_now(rig), 0x22) << "before the poke";
}

TEST(WhoWrote, FindingLeavesTheMachineAsItStands) {
    HistoryRig rig;
    prepare(rig, two_writes());
    rig.run();
    ASSERT_EQ(rig.wait_for_stop(), int_stop);
    uint64_t hash = sim::machine_state_hash(rig.machine);
    ByteWriteAnswer found = rig.history.find_last_write(byte);
    ASSERT_EQ(found.result, ByteWriteAnswer::Result::found);
    EXPECT_EQ(found.write.instructions, 3u);
    EXPECT_EQ(rig.history.instructions(), 4u);
    EXPECT_EQ(sim::machine_state_hash(rig.machine), hash);
    EXPECT_EQ(rig.history.find_last_write(byte).write.instructions, 3u) << "asked again, the same answer";
}

// The write, then a loop of 256 x 256 passes over registers only (about 200 000
// instructions, several kept states), then INT 1.
std::vector<uint32_t> write_then_loop() {
    return {memory_move(1), twos, byte,                                 // 20000
            add_to_register(SRTCHA, 1), 0,                              // 2000c
            register_to_sfbr(SRTCHA), 0,                                // 20014
            jump_if_not_data(0), start + 0x0c,                          // 2001c
            add_to_register(uint8_t(SRTCHA + 1), 1), 0,                 // 20024
            register_to_sfbr(uint8_t(SRTCHA + 1)), 0,                   // 2002c
            jump_if_not_data(0), start + 0x0c,                          // 20034
            interrupt, 1};                                              // 2003c
}

TEST(WhoWrote, AWriteManyKeptStatesBackIsFoundAndOneTrimmedAwayIsFurtherBack) {
    MachineHistory::Limits limits;
    limits.instructions_between_states = 20'000;
    HistoryRig rig({}, limits);
    prepare(rig, write_then_loop());
    rig.run();
    ASSERT_EQ(rig.wait_for_stop(), int_stop);
    ASSERT_GT(rig.history.kept_states(), 5u);
    ByteWriteAnswer found = rig.history.back_to_last_write(byte);
    ASSERT_EQ(found.result, ByteWriteAnswer::Result::found);
    EXPECT_EQ(found.write.instructions, 1u);
    EXPECT_EQ(rig.history.instructions(), 1u);

    MachineHistory::Limits short_reach = limits;
    short_reach.instructions = 50'000;
    HistoryRig trimmed({}, short_reach);
    prepare(trimmed, write_then_loop());
    trimmed.run();
    ASSERT_EQ(trimmed.wait_for_stop(), int_stop);
    uint64_t end = trimmed.history.instructions();
    EXPECT_EQ(trimmed.history.back_to_last_write(byte).result, ByteWriteAnswer::Result::further_back);
    EXPECT_EQ(trimmed.history.instructions(), end);
}

TEST(WhoWrote, AnAddressThatIsNoMemoryIsSaidSo) {
    HistoryRig rig;
    prepare(rig, two_writes());
    EXPECT_EQ(rig.history.back_to_last_write(0xD800 * 16 + 0x7E00).result, ByteWriteAnswer::Result::not_memory);
}

// A loop over a breakpoint set after the run: the reverse continue lands where the
// chip last came to fetch there, then on the pass before.
TEST(BackToLastStop, LandsWhereABreakpointSetNowWasLastReachedThenThePassBefore) {
    HistoryRig rig;
    prepare(rig, write_then_loop());
    rig.run();
    ASSERT_EQ(rig.wait_for_stop(), int_stop);
    uint64_t end = rig.history.instructions();
    std::vector<uint32_t> at_the_outer_add{start + 0x24};
    ASSERT_EQ(rig.history.back_to_last_stop(at_the_outer_add), BackResult::done);
    EXPECT_EQ(rig.get32(DSP), start + 0x24);
    EXPECT_EQ(rig.history.instructions(), end - 4) << "before the last pass: the add, the move, the jump, INT 1";
    EXPECT_EQ(rig.get32(SRTCHA) >> 8 & 0xFF, 0xFFu);
    ASSERT_EQ(rig.history.back_to_last_stop(at_the_outer_add), BackResult::done);
    EXPECT_EQ(rig.get32(SRTCHA) >> 8 & 0xFF, 0xFEu) << "one pass of the outer loop earlier";
    // Nothing before it but the start: there it goes.
    ASSERT_EQ(rig.history.back_to_last_stop({start + 0x3c}), BackResult::done);
    EXPECT_EQ(rig.history.instructions(), 0u);
    EXPECT_EQ(rig.get32(DSP), start);
}

TEST(BackToLastStop, LandsJustAfterTheLastWriteIntoAWatchedRange) {
    HistoryRig rig;
    prepare(rig, two_writes());
    rig.run();
    ASSERT_EQ(rig.wait_for_stop(), int_stop);
    WatchRange watched{byte, 1};
    rig.history.set_write_watches(&watched, 1);
    ASSERT_EQ(rig.history.back_to_last_stop({}), BackResult::done);
    EXPECT_EQ(rig.history.instructions(), 3u);
    EXPECT_EQ(byte_now(rig), 0x22);
    ASSERT_EQ(rig.history.back_to_last_stop({}), BackResult::done);
    EXPECT_EQ(rig.history.instructions(), 1u);
    EXPECT_EQ(byte_now(rig), 0x11);
}

} // namespace
} // namespace zintu::test
