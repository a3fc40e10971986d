// The sweep's record of a bus and the points it makes of it; how two runs' data are
// told apart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/sweep_points.h"
#include "batch/sweep_run.h"

namespace zintu {
namespace {

using sim::BusEvent;
using sim::BusEventKind;
using sim::FaultKind;
using sim::ScsiPhase;

// Feeds hand-made bus events to a BusRecorder, turns the commands it recorded into points where a
// fault can strike, and checks the names, the order and the fault set up from a point. recorded()
// is the input these tests share, and the counts and indices they expect follow from it, so a
// change there moves them. Kinds and shards narrow down which points are run. The last test is
// separate: it compares the memory and disk blocks two runs end with.
BusEvent event(BusEventKind kind, int target, ScsiPhase phase = ScsiPhase::data_out, std::vector<uint8_t> bytes = {}) {
    BusEvent e;
    e.kind = kind;
    e.target = target;
    e.phase = phase;
    e.bytes = std::move(bytes);
    return e;
}

// A phase reaches the recorder as two events, the change of phase and then the transfer with its
// bytes, in that order.
void phase(BusRecorder& r, int target, ScsiPhase p, std::vector<uint8_t> bytes) {
    r.event(0, event(BusEventKind::phase, target, p));
    r.event(0, event(BusEventKind::transfer, target, p, std::move(bytes)));
}

// A READ(6) of 256 blocks from ID 0 that disconnects and comes back twice, an INQUIRY
// of ID 1, a selection of ID 0 nobody answered, and traffic of an ID the sweep leaves.
std::vector<CommandSeen> recorded() {
    // The argument is a mask of IDs: 0x03 has bits 0 and 1 set, so ID 5 below is left out.
    BusRecorder r(0x03);
    r.event(0, event(BusEventKind::selection, 0));
    phase(r, 0, ScsiPhase::message_out, {0xC0});
    phase(r, 0, ScsiPhase::command, {0x08, 0x01, 0x00, 0x10, 0x00, 0x00});
    phase(r, 0, ScsiPhase::message_in, {0x04});
    // This selection falls while ID 0 is disconnected. It must neither end the command of ID 0 nor
    // add a phase to it.
    r.event(0, event(BusEventKind::selection, 5));
    phase(r, 5, ScsiPhase::command, {0x00, 0, 0, 0, 0, 0});
    r.event(0, event(BusEventKind::reselection, 0));
    phase(r, 0, ScsiPhase::message_in, {0x80});
    phase(r, 0, ScsiPhase::data_in, std::vector<uint8_t>(4096));
    phase(r, 0, ScsiPhase::message_in, {0x02, 0x04});
    phase(r, 0, ScsiPhase::message_in, {0x80});
    phase(r, 0, ScsiPhase::data_in, std::vector<uint8_t>(512));
    phase(r, 0, ScsiPhase::status, {0x00});
    r.event(0, event(BusEventKind::selection, 1));
    phase(r, 1, ScsiPhase::command, {0x12, 0, 0, 0, 36, 0});
    phase(r, 1, ScsiPhase::data_in, std::vector<uint8_t>(36));
    // Selected but timed out: the command gets a number and no phases.
    r.event(0, event(BusEventKind::selection, 0));
    r.event(0, event(BusEventKind::selection_timeout, 0));
    return r.commands();
}

TEST(SweepPoints, TheRecordKeepsEachSelectionOfTheTargetsSweptWithItsPhases) {
    std::vector<CommandSeen> c = recorded();
    // Two selections of ID 0 and one of ID 1 remain. Numbers count per target, so the INQUIRY is
    // command 1 of ID 1, and the selection nobody answered is still command 2 of ID 0.
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(c[0].target, 0);
    EXPECT_EQ(c[0].number, 1u);
    EXPECT_EQ(c[0].cdb, (std::vector<uint8_t>{0x08, 0x01, 0x00, 0x10, 0x00, 0x00}));
    ASSERT_EQ(c[0].phases.size(), 9u);  // the reselections' phases belong to the command
    // Index 4 comes after MSG_OUT, CMD, the MSG_IN before the disconnection and the one after the
    // reselection.
    EXPECT_EQ(c[0].phases[4].phase, ScsiPhase::data_in);
    EXPECT_EQ(c[0].phases[4].bytes, 4096u);
    EXPECT_EQ(c[1].target, 1);
    EXPECT_EQ(c[1].number, 1u);
    EXPECT_EQ(c[2].number, 2u);
    EXPECT_FALSE(c[2].answered);
}

std::vector<std::string> named(const std::vector<SweepPoint>& points) {
    std::vector<std::string> names;
    for (const SweepPoint& p : points) names.push_back(std::string(fault_kind_name(p.kind)) + " at " + p.where);
    return names;
}

TEST(SweepPoints, EachKindStrikesWhereItCanInAFixedOrder) {
    std::vector<SweepPoint> points = sweep_points(recorded(), all_fault_kinds());
    const std::string read = "ID 0 command 1 READ(6) blocks 65552-65807";  // 0x010010, 0 blocks meaning 256
    const std::string inquiry = "ID 1 command 1 INQUIRY";
    std::vector<std::string> expected = {"busy at " + read + ", selection", "no-answer at " + read + ", selection"};
    // A phase that recurs within a command is struck once and named with the size of its first
    // occurrence: the four MSG_IN give one entry, and DATA_IN appears with 4096 bytes, not with
    // the later 512.
    for (const char* p : {"MSG_OUT (1 byte)", "CMD (6 bytes)", "MSG_IN (1 byte)", "DATA_IN (4096 bytes)", "STATUS (1 byte)"})
        for (const char* kind : {"parity", "disconnect", "bus-reset"}) expected.push_back(std::string(kind) + " at " + read + ", " + p);
    expected.push_back("medium-error at " + read);
    expected.push_back("write-protect at " + read);
    // INQUIRY addresses no blocks, so medium-error and write-protect have nothing to strike there.
    expected.push_back("busy at " + inquiry + ", selection");
    expected.push_back("no-answer at " + inquiry + ", selection");
    for (const char* p : {"CMD (6 bytes)", "DATA_IN (36 bytes)"})
        for (const char* kind : {"parity", "disconnect", "bus-reset"}) expected.push_back(std::string(kind) + " at " + inquiry + ", " + p);
    // Without an answer there is neither a phase nor a command name, which leaves the two faults
    // of the selection itself.
    expected.push_back("busy at ID 0 command 2, selection");
    expected.push_back("no-answer at ID 0 command 2, selection");
    EXPECT_EQ(named(points), expected);

    // The READ has 2 selection points and 5 phases of 3 kinds, so 2 + 15 = 17 is its medium-error.
    // In the same way 2 + 3 * 3 = 11 is the parity error of its fourth phase, DATA_IN.
    const SweepPoint& medium = points[17];
    sim::FaultSetup f = fault_at(medium);
    EXPECT_EQ(f.kind, FaultKind::medium_error);
    EXPECT_EQ(f.at_command, 1u);
    EXPECT_EQ(f.first_lba, 0x10010u);
    // The last block is included: 0x10010 + 256 - 1 = 0x1010F.
    EXPECT_EQ(f.last_lba, 0x1010Fu);
    sim::FaultSetup parity = fault_at(points[11]);  // parity, DATA_IN
    EXPECT_EQ(parity.kind, FaultKind::parity);
    EXPECT_EQ(parity.phase, ScsiPhase::data_in);
    EXPECT_EQ(parity.times, 1u);
}

TEST(SweepPoints, KindsAndShardsChooseTheRuns) {
    std::vector<FaultKind> kinds;
    std::string why;
    ASSERT_TRUE(parse_fault_kinds("write-protect,busy,busy", kinds, why));
    // The list keeps the order it was written in and drops the repeated busy.
    EXPECT_EQ(kinds, (std::vector<FaultKind>{FaultKind::write_protect, FaultKind::busy}));
    std::vector<SweepPoint> points = sweep_points(recorded(), kinds);
    ASSERT_EQ(points.size(), 4u);  // busy at each selection, write-protect at the READ
    // The points go command by command: the write-protect of the READ comes second, before the
    // busy of the later selections, although it was named first in the list.
    EXPECT_EQ(points[1].kind, FaultKind::write_protect);
    EXPECT_FALSE(parse_fault_kinds("parity,,busy", kinds, why));
    EXPECT_FALSE(parse_fault_kinds("Parity", kinds, why));

    struct Case {
        const char* text;
        bool good;
        unsigned index, count;
    } cases[] = {{"1/1", true, 1, 1}, {"3/4", true, 3, 4}, {"0/4", false, 0, 0}, {"5/4", false, 0, 0},
                 {"1/0", false, 0, 0}, {"/4", false, 0, 0},  {"1/", false, 0, 0},   {"-1/4", false, 0, 0},
                 {"1/4x", false, 0, 0}, {"99999999/99999999", false, 0, 0}};
    for (const Case& c : cases) {
        Shard s;
        EXPECT_EQ(parse_shard(c.text, s, why), c.good) << c.text;
        if (c.good) {
            // Packs both numbers into one comparison, 3/4 giving 304. It tells them apart as long
            // as the count stays below 100.
            EXPECT_EQ(s.index * 100 + s.count, c.index * 100 + c.count) << c.text;
        }
    }
    // The index counts from 1 and the runs from 0, so shard 3 of 4 takes run 2 and, 4 later, run
    // 6; run 3 is left to another shard.
    Shard third{3, 4};
    EXPECT_TRUE(third.takes(2));
    EXPECT_TRUE(third.takes(6));
    EXPECT_FALSE(third.takes(3));
}

TEST(SweepData, ARunDiffersWhereItsMemoryOrBlocksEndDifferently) {
    auto block = [](uint8_t byte) { return std::vector<uint8_t>(4, byte); };
    FinalData fault_free;
    fault_free.memory.assign(64, 0);
    // The key is the ID and the block, the value its contents before and after the run.
    fault_free.blocks[{0, 3}] = {block(0), block(0xAA)};  // the fault-free run wrote block 3
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas below can capture nothing; that is why they
        // spell out their vectors instead of calling block.
        void (*change)(FinalData&);
        // A range spans the first to the last differing byte, while the count takes in just those
        // that differ: 0x10-0x12 with 2 bytes. A block written in one run alone counts as a
        // difference if its contents changed, so writing back what was there gives "".
        const char* differs;
    } cases[] = {
        {"the same", [](FinalData&) {}, ""},
        {"one byte", [](FinalData& d) { d.memory[0x10] = 1; }, "memory differs at 0x10 (1 byte)"},
        {"a range", [](FinalData& d) { d.memory[0x10] = d.memory[0x12] = 1; }, "memory differs at 0x10-0x12 (2 bytes)"},
        {"block 3 not written", [](FinalData& d) { d.blocks.clear(); }, "disk ID 0 block 3 differs"},
        {"block 3 written otherwise",
         [](FinalData& d) { d.blocks[{0, 3}].after = std::vector<uint8_t>(4, 0xAB); }, "disk ID 0 block 3 differs"},
        {"a block written as it was", [](FinalData& d) { d.blocks[{1, 9}] = {std::vector<uint8_t>(4, 7), std::vector<uint8_t>(4, 7)}; }, ""},
        {"two blocks more",
         [](FinalData& d) {
             // ID 1 is filled in before ID 0, yet the report names ID 0 block 1: the lowest key
             // comes first whatever the order of insertion, and the count covers both blocks.
             d.memory[0] = 9;
             d.blocks[{1, 9}] = {std::vector<uint8_t>(4, 7), std::vector<uint8_t>(4, 8)};
             d.blocks[{0, 1}] = {std::vector<uint8_t>(4, 7), std::vector<uint8_t>(4, 8)};
         },
         "memory differs at 0x0 (1 byte); disk ID 0 block 1 differs (2 blocks)"},
    };
    for (const Case& c : cases) {
        // Each case changes a fresh copy, so none sees the changes of the one before.
        FinalData run = fault_free;
        c.change(run);
        EXPECT_EQ(data_difference(run, fault_free), c.differs) << c.name;
    }
}

} // namespace
} // namespace zintu
