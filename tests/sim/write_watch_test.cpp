// The chip's write watches: a script's write into a watched range (a block move in,
// directly or through a table entry, a memory move) halts the chip after that
// instruction and says which byte, from what to what, by which instruction; reads of
// the range and writes beside it do not.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/script_rig.h"

namespace zintu::test {
namespace {

using namespace words;

constexpr uint32_t identify_at = data_base, cdb_at = data_base + 0x10, status_at = data_base + 0x80,
                   message_at = data_base + 0x88, buffer_at = data_base + 0x100, copy_at = data_base + 0x400,
                   table_at = data_base + 0x800;

// INQUIRY into buffer_at (36 bytes; byte 4 is its additional length, 31), the data
// phase's move at script_base + 24 in the direct form, through table entry 8 in the
// table form; then a copy of 8 bytes of it to copy_at (at script_base + 64) and INT 1.
std::vector<uint32_t> inquiry_then_copy(bool table_form) {
    return {select_atn(0x01), 0,
            move_when(msg_out, 1), identify_at,
            move_when(command, 6), cdb_at,
            table_form ? move_table_when(data_in) : move_when(data_in, 36), table_form ? 8u : buffer_at,
            move_when(status, 1), status_at,
            move_when(msg_in, 1), message_at,
            clear_ack, 0,
            wait_disconnect, 0,
            memory_move(8), buffer_at, copy_at,
            int_always, 1};
}
constexpr uint32_t data_move_at = script_base + 24, copy_move_at = script_base + 64;

struct WatchCase {
    const char* name;
    bool table_form;
    WatchRange watched;
    bool hit;
    uint32_t address, instruction;  // of the hit
    uint8_t new_value;
};

class WriteWatch : public ::testing::TestWithParam<WatchCase> {
protected:
    WriteWatch() {
        rig.bytes(identify_at, {0x80});
        rig.bytes(cdb_at, {0x12, 0, 0, 0, 36, 0});
        rig.bytes(copy_at, std::vector<uint8_t>(8, 0xEE));
        rig.words(table_at, {0, 0, 36, buffer_at});
        rig.set32(SRTCHA, table_at);
    }
    std::optional<WatchHit> hit() { return rig.machine.write_watch_hit(); }
    ScriptRig rig;
};

TEST_P(WriteWatch, AWriteIntoTheRangeHaltsTheChipAfterItsInstruction) {
    const WatchCase& c = GetParam();
    rig.words(script_base, inquiry_then_copy(c.table_form));
    rig.machine.set_write_watches(&c.watched, 1);
    rig.start(script_base);
    ASSERT_TRUE(rig.run_to_stop());
    if (!c.hit) {
        EXPECT_FALSE(hit().has_value());
        EXPECT_EQ(rig.get(DSTAT), 0x84);  // the script ran to its INT 1
        return;
    }
    ASSERT_TRUE(hit().has_value());
    EXPECT_EQ(hit()->address, c.address);
    EXPECT_EQ(hit()->instruction, c.instruction);
    EXPECT_EQ(hit()->new_value, c.new_value);
    EXPECT_EQ(hit()->old_value, c.instruction == copy_move_at ? 0xEE : 0x00);
    EXPECT_EQ(rig.get(ISTAT) & 0x03, 0) << "a watch raises no interrupt";
    uint32_t length = c.instruction == copy_move_at ? 12 : 8;
    EXPECT_EQ(rig.get32(DSP), c.instruction + length) << "the whole instruction ran";

    rig.start(rig.get32(DSP));  // going on forgets the hit; no other write is watched
    EXPECT_FALSE(hit().has_value());
    ASSERT_TRUE(rig.run_to_stop());
    EXPECT_EQ(rig.get(DSTAT), 0x84);
    EXPECT_EQ(rig.memory(copy_at + 4, 1)[0], 31);
}

INSTANTIATE_TEST_SUITE_P(Cases, WriteWatch, ::testing::Values(
    WatchCase{"block_move_in", false, {buffer_at + 4, 2}, true, buffer_at + 4, data_move_at, 31},
    WatchCase{"block_move_in_through_a_table_entry", true, {buffer_at + 3, 4}, true, buffer_at + 3, data_move_at, 0x02},
    WatchCase{"memory_move", false, {copy_at + 4, 100}, true, copy_at + 4, copy_move_at, 31},
    WatchCase{"range_begun_inside_the_copy", false, {copy_at + 7, 1}, true, copy_at + 7, copy_move_at, 0x00},
    WatchCase{"range_begun_before_the_copy", false, {copy_at - 4, 5}, true, copy_at, copy_move_at, 0x00},
    WatchCase{"beside_the_copy", false, {copy_at + 8, 4}, false, 0, 0, 0},
    WatchCase{"read_by_a_block_move_out", false, {cdb_at, 6}, false, 0, 0, 0},
    WatchCase{"read_by_the_copy_only", false, {buffer_at + 36, 1}, false, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WriteWatch, ASingleStepIntoTheRangeReportsTheStepAndTheWatchTogether) {
    rig.bytes(data_base + 0x200, {1, 2, 3, 4});
    rig.words(script_base, {memory_move(4), data_base + 0x200, copy_at, int_always, 1});
    WatchRange r{copy_at, 4};
    rig.machine.set_write_watches(&r, 1);
    rig.start(script_base, true);
    ASSERT_TRUE(rig.run_to_stop());
    EXPECT_EQ(rig.get(DSTAT), 0x88);
    ASSERT_TRUE(hit().has_value());
    EXPECT_EQ(hit()->new_value, 1);
}

TEST_F(WriteWatch, NoRangesWatchNothingAndTheLastSetReplacesTheOthers) {
    rig.words(script_base, inquiry_then_copy(false));
    WatchRange first{copy_at, 8};
    rig.machine.set_write_watches(&first, 1);
    rig.machine.set_write_watches(nullptr, 0);
    rig.start(script_base);
    ASSERT_TRUE(rig.run_to_stop());
    EXPECT_FALSE(hit().has_value());
    EXPECT_EQ(rig.get(DSTAT), 0x84);
}

} // namespace
} // namespace zintu::test
