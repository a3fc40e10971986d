// The machine's history: a deterministic machine, steps back that land exactly where a
// forward run stood, forward again the same way, the disk image going back with the
// machine, and the bounds of what is kept.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "sim/history_rig.h"
#include "sim/machine/machine_state.h"
#include "support/temp_folder.h"

namespace zintu::test {
namespace {

using namespace sim::siop_offset;
using namespace script;
using sim::machine_state_hash;
using sim::MachineHistory;

// The script may grow up to 0x20FFF before it meets the IDENTIFY byte at 0x21000. The longest
// script here, 162 words in the byte-limit test, ends at 0x20287.
constexpr uint32_t start = 0x20000;
constexpr uint32_t identify_at = 0x21000, cdb_at = 0x21010, status_at = 0x21020, message_at = 0x21024;
constexpr uint32_t data_at = 0x21100;
// It goes into one byte of the command block, so it has to stay below 256. A larger constant would
// not compile there, as a narrowing conversion inside braces.
constexpr uint32_t written_block = 5;

// A loop of 256 passes (768 instructions), a WRITE(10) of one block to the disk at ID 0,
// INT 2; the loop again and INT 1.
std::vector<uint32_t> loop_write_loop() {
    // SRTCHA starts at 0, goes up by 1 a pass and is copied to SFBR, where the jump tests it; the
    // 256th add wraps it to 0 and the loop ends. It is then 0 for the second loop as well. The run
    // to INT 2 takes 768 + 9 = 777 instructions and the one to INT 1 takes 768 + 1 = 769, 1546
    // together. The step counts in the tests below rest on these totals, so an instruction added
    // here moves the places they land on.
    return {
        add_to_register(SRTCHA, 1), 0,                                  // 20000
        register_to_sfbr(SRTCHA), 0,                                    // 20008
        jump_if_not_data(0), start,                                     // 20010
        select_atn(0x01), start + 0x98,                                 // 20018
        move_when(msg_out, 1), identify_at,                             // 20020
        move_when(command, 10), cdb_at,                                 // 20028
        move_when(data_out, 512), data_at,                              // 20030
        move_when(status, 1), status_at,                                // 20038
        move_when(msg_in, 1), message_at,                               // 20040
        clear_ack, 0,                                                   // 20048
        wait_disconnect, 0,                                             // 20050
        interrupt, 2,                                                   // 20058
        add_to_register(SRTCHA, 1), 0,                                  // 20060
        register_to_sfbr(SRTCHA), 0,                                    // 20068
        jump_if_not_data(0), start + 0x60,                              // 20070
        interrupt, 1,                                                   // 20078
        0, 0, 0, 0, 0, 0, 0, 0,                                         // 20080
        interrupt, 9,                                                   // 20098: nobody answered
    };
}

// One block of bytes 3, 10, 17 and so on, wrapping at 256. As 7 is odd, each value comes once in
// every 256 bytes, so the block cannot be mistaken for the zeros of an empty image.
std::vector<uint8_t> block_pattern() {
    std::vector<uint8_t> bytes(512);
    for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = uint8_t(k * 7 + 3);
    return bytes;
}

void prepare(HistoryRig& rig) {
    rig.load_bytes(identify_at, {0x80});
    // WRITE(10): bytes 2 to 5 give the block number, high byte first, and bytes 7 and 8 the number
    // of blocks, here 1.
    rig.load_bytes(cdb_at, {0x2A, 0, 0, 0, 0, written_block, 0, 0, 1, 0});
    rig.load_bytes(data_at, block_pattern());
    rig.load(start, loop_write_loop());
    // This has to come last: a load begins a new history, so DSP set before one would lie outside
    // the history that the tests step back through.
    rig.load_dsp(start);
}

constexpr int int_stop = 0x84;  // DSTAT: interrupt instruction, FIFO empty

// Runs from where the chip stands until it stops on INT 1, giving the stops met.
std::vector<int> run_to_the_end(HistoryRig& rig) {
    std::vector<int> stops;
    // Four runs at most, so that a script that does not reach INT 1 still ends the test. A stop of
    // another kind, or none within the poll limit, ends the loop too and is left as the last entry
    // for the caller to check.
    for (int k = 0; k < 4; ++k) {
        rig.run();
        stops.push_back(rig.wait_for_stop());
        if (rig.get32(DSPS) == 1 || stops.back() != int_stop) break;
    }
    return stops;
}

// The reference for the tests that go back: a new machine, run through INT 2 to INT 1 with no step
// back. EXPECT is used because the ASSERT macros need a function that returns void.
uint64_t forward_alone_hash() {
    HistoryRig rig;
    prepare(rig);
    EXPECT_EQ(run_to_the_end(rig), (std::vector<int>{int_stop, int_stop}));
    return machine_state_hash(rig.machine);
}

TEST(MachineDeterminism, TheSameScriptAndInputsGiveTheSameStateEveryTime) {
    HistoryRig first, second;
    prepare(first);
    prepare(second);
    // Equal before the run as well, so that a difference found later comes from running and not
    // from the set-up.
    EXPECT_EQ(machine_state_hash(first.machine), machine_state_hash(second.machine));
    first.run();
    second.run();
    EXPECT_EQ(first.wait_for_stop(), int_stop);
    EXPECT_EQ(second.wait_for_stop(), int_stop);
    EXPECT_EQ(machine_state_hash(first.machine), machine_state_hash(second.machine));
    // The simulated clock is compared on its own, so two runs must also take the same simulated
    // time to reach the stop.
    EXPECT_EQ(first.machine.now(), second.machine.now());
    // And a third, made after the others have run, in a process that has run them.
    HistoryRig third;
    prepare(third);
    third.run();
    EXPECT_EQ(third.wait_for_stop(), int_stop);
    EXPECT_EQ(machine_state_hash(third.machine), machine_state_hash(first.machine));
}

// Each change is checked against the hash taken just before it, not against the first one, so that
// register, memory and disk each have to move the hash by themselves.
TEST(MachineDeterminism, TheHashSeesMemoryRegistersAndTheDisk) {
    HistoryRig rig;
    prepare(rig);
    uint64_t before = machine_state_hash(rig.machine);
    rig.set(SRTCHB, 0x55);
    uint64_t after_register = machine_state_hash(rig.machine);
    EXPECT_NE(after_register, before);
    rig.history.memory_block(0x50000, 1)[0] = 1;
    uint64_t after_memory = machine_state_hash(rig.machine);
    EXPECT_NE(after_memory, after_register);
    std::vector<uint8_t> block(512, 0xEE);
    // Written straight into the storage, with no SCSI command, so chip registers and memory stay
    // as they were and the disk contents alone can change the hash.
    rig.machine.disk().storage().write_block(100, block.data());
    EXPECT_NE(machine_state_hash(rig.machine), after_memory);
}

// Where to go back from, and how.
struct BackCase {
    const char* name;
    int stops_first;        // forward this many stops first (1: INT 2, 2: INT 1)
    enum How { instructions, last_start, steps } how;
    // For `instructions` the distance of one single jump back; for `last_start` and `steps` the
    // number of calls, each of which has to succeed.
    uint64_t amount;
};

class ForwardBackForward : public ::testing::TestWithParam<BackCase> {};

// Runs forward, goes back in one of three ways, then runs on to INT 1 and compares the whole
// machine with one that did not go back.
TEST_P(ForwardBackForward, GivesTheSameMachineAsForwardAlone) {
    const BackCase& c = GetParam();
    HistoryRig rig;
    prepare(rig);
    for (int k = 0; k < c.stops_first; ++k) {
        rig.run();
        ASSERT_EQ(rig.wait_for_stop(), int_stop);
    }
    switch (c.how) {
    case BackCase::instructions: ASSERT_EQ(rig.history.back_instructions(c.amount), BackResult::done); break;
    case BackCase::last_start:
        for (uint64_t k = 0; k < c.amount; ++k) ASSERT_EQ(rig.history.back_to_last_start(), BackResult::done);
        break;
    case BackCase::steps:
        for (uint64_t k = 0; k < c.amount; ++k) ASSERT_EQ(rig.history.step_back(), BackResult::done);
        break;
    }
    EXPECT_FALSE(rig.machine.siop().running()) << "the chip stands still where it went back to";
    // How many stops follow depends on where the step back landed: two from inside the first loop,
    // one from inside the second. So the last stop is checked and not the whole list.
    std::vector<int> stops = run_to_the_end(rig);
    EXPECT_EQ(stops.back(), int_stop);
    EXPECT_EQ(rig.get32(DSPS), 1u);
    EXPECT_EQ(machine_state_hash(rig.machine), forward_alone_hash());
    EXPECT_EQ(rig.history.divergences(), 0u);
}

// The first stop stands at instruction 777 and the second at 1546. Going 6 back from 777 gives
// 771, just before the 512-byte data move, and 775 back from 1546 gives the same 771 across a stop
// and a start. Going 700 back gives 77, which is 25 passes and 2 instructions, so the chip stands
// before the jump of pass 26.
INSTANTIATE_TEST_SUITE_P(
    Backs, ForwardBackForward,
    ::testing::Values(BackCase{"IntoTheFirstLoop", 1, BackCase::instructions, 700},
                      BackCase{"OverTheDiskWrite", 1, BackCase::instructions, 6},
                      BackCase{"OneStepBeforeTheStop", 1, BackCase::steps, 1},
                      BackCase{"ThreeStepsFromTheEnd", 2, BackCase::steps, 3},
                      BackCase{"ToTheFirstStart", 2, BackCase::last_start, 2},
                      BackCase{"ToTheSecondStart", 2, BackCase::last_start, 1},
                      BackCase{"FromTheEndIntoTheWrite", 2, BackCase::instructions, 775}),
    [](const auto& info) { return std::string(info.param.name); });

// After each single step the registers as the debugger reads them; from the end, each
// step back must show the registers of the step before.
TEST(StepBack, EachStepBackShowsTheRegistersTheStepBeforeLeft) {
    HistoryRig rig;
    prepare(rig);
    std::vector<std::vector<uint32_t>> after_step;
    // Entry k holds the registers after k steps, so entry 0 is the state before the first one.
    after_step.push_back(rig.registers());
    for (int k = 0; k < 12; ++k) {
        rig.step();
        // The mask drops the FIFO-empty bit, leaving the single-step cause 0x08. If no stop came,
        // 0xFFFF masks to 0x7F and the check still fails.
        ASSERT_EQ(rig.wait_for_stop() & 0x7F, 0x08);
        after_step.push_back(rig.registers());
    }
    // Starts at 11 because the chip stands after step 12. The registers are read after every step
    // back, so the next one must also work past those extra accesses.
    for (int k = 11; k >= 0; --k) {
        ASSERT_EQ(rig.history.step_back(), BackResult::done) << k;
        std::vector<uint32_t> now = rig.registers();
        // DSP is compared by itself first, so that a step landing on the wrong instruction is told
        // apart from a register that was restored wrongly.
        EXPECT_EQ(now[now.size() - 3], after_step[k][now.size() - 3]) << "DSP after step back to " << k;
        // DCNTL holds the single-step bit the step's start wrote; everything else matches.
        now[16] = after_step[k][16];
        EXPECT_EQ(now, after_step[k]) << "registers after step back to " << k;
    }
}

TEST(StepBack, FromAFullRunLandsWhereSingleStepsStood) {
    HistoryRig stepped;
    prepare(stepped);
    std::vector<uint32_t> dsp_after;
    for (int k = 0; k < 40; ++k) {
        stepped.step();
        ASSERT_EQ(stepped.wait_for_stop() & 0x7F, 0x08);
        dsp_after.push_back(stepped.get32(DSP));
    }
    HistoryRig run;
    prepare(run);
    run.run();
    ASSERT_EQ(run.wait_for_stop(), int_stop);
    uint64_t total = run.history.instructions();
    // Leaves exactly 30 instructions done: from 777 it goes back 747. Entry 29 of the list is DSP
    // after the 30th single step, and 30 instructions at 3 a pass make the 10 expected in SRTCHA.
    ASSERT_EQ(run.history.back_instructions(total - 30), BackResult::done);
    EXPECT_EQ(run.history.instructions(), 30u);
    EXPECT_EQ(run.get32(DSP), dsp_after[29]);
    EXPECT_EQ(run.get32(SRTCHA) & 0xFF, 10u) << "ten passes of the loop";
}

// Backspace, the registers read as every window shows them, Backspace again: each goes
// one start further back, never to the start it already stands at.
TEST(BackToLastStart, PressedAgainAfterTheRegistersAreReadGoesToTheStartBefore) {
    HistoryRig rig;
    prepare(rig);
    // The instruction count at each start: 0, 1 and 2. From 3 the first call back must give 2,
    // then 1, then 0, and a fourth has nowhere to go.
    std::vector<uint64_t> started_at;
    for (int k = 0; k < 3; ++k) {
        started_at.push_back(rig.history.instructions());
        rig.step();
        ASSERT_EQ(rig.wait_for_stop() & 0x7F, 0x08);
        rig.registers();
    }
    for (int k = 2; k >= 0; --k) {
        ASSERT_EQ(rig.history.back_to_last_start(), BackResult::done) << k;
        EXPECT_EQ(rig.history.instructions(), started_at[k]) << k;
        rig.registers();
    }
    EXPECT_EQ(rig.history.back_to_last_start(), BackResult::no_earlier_state);
}

TEST(StepBack, AtTheStartOfAHistoryThereIsNoEarlierState) {
    HistoryRig rig;
    prepare(rig);
    EXPECT_EQ(rig.history.step_back(), BackResult::no_earlier_state);
    EXPECT_EQ(rig.history.back_to_last_start(), BackResult::no_earlier_state);
    rig.step();
    ASSERT_EQ(rig.wait_for_stop() & 0x7F, 0x08);
    EXPECT_EQ(rig.history.step_back(), BackResult::done);
    EXPECT_EQ(rig.history.step_back(), BackResult::no_earlier_state);
    EXPECT_EQ(rig.get32(DSP), start);
    // A new history (a reset, a load) keeps nothing of the old one.
    rig.step();
    ASSERT_EQ(rig.wait_for_stop() & 0x7F, 0x08);
    // The chip now stands one instruction into the script. The new history begins here, so the
    // refused step back has to leave DSP at the second instruction.
    rig.history.start_new();
    EXPECT_EQ(rig.history.step_back(), BackResult::no_earlier_state);
    EXPECT_EQ(rig.get32(DSP), start + 8);
}

// Reads the file itself while the machine still has it in use, so it sees what has really reached
// the image. A file that cannot be opened gives an empty vector, which fails the comparisons.
std::vector<uint8_t> file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST(DiskImage, GoingBackOverAWriteGivesTheFileAsItWasAndForwardAgainWritesItAgain) {
    TempFolder folder;
    sim::MachineSettings settings;
    settings.disk_image = folder / "disk.img";
    settings.disk_blocks = 64;
    ASSERT_TRUE(sim::check_machine_settings(settings).empty());
    HistoryRig rig(settings);
    prepare(rig);
    std::vector<uint8_t> empty = file_bytes(settings.disk_image);
    ASSERT_EQ(empty, std::vector<uint8_t>(64 * 512, 0));
    rig.run();
    ASSERT_EQ(rig.wait_for_stop(), int_stop);
    std::vector<uint8_t> written = file_bytes(settings.disk_image);
    std::vector<uint8_t> pattern = block_pattern();
    ASSERT_TRUE(std::equal(pattern.begin(), pattern.end(), written.begin() + written_block * 512));

    // There was one start, so this goes back over the whole run, from 777 to 0, and the block
    // written on the way must be zeros in the file again.
    ASSERT_EQ(rig.history.back_to_last_start(), BackResult::done);
    EXPECT_EQ(file_bytes(settings.disk_image), empty);
    rig.run();
    ASSERT_EQ(rig.wait_for_stop(), int_stop);
    EXPECT_EQ(file_bytes(settings.disk_image), written);
    // Back into the middle of the data: the block is not written yet.
    ASSERT_EQ(rig.history.back_instructions(6), BackResult::done);
    EXPECT_EQ(file_bytes(settings.disk_image), empty);
}

TEST(HistoryBound, ReachesBackAsFarAsItsInstructionsAndNoFurther) {
    MachineHistory::Limits limits;
    // With 777 instructions run, the earliest one in reach is 777 - 600 = 177. Going back 601
    // would need 176 and is refused; going back 600 lands on 177.
    limits.instructions = 600;
    limits.instructions_between_states = 100;
    HistoryRig rig({}, limits);
    prepare(rig);
    rig.run();
    ASSERT_EQ(rig.wait_for_stop(), int_stop);
    uint64_t total = rig.history.instructions();
    // Makes sure that the run is longer than the limit; otherwise total - 600 would wrap below
    // zero and the start would still be in reach.
    ASSERT_GT(total, 700u);
    EXPECT_EQ(rig.history.earliest_instruction(), total - 600);
    EXPECT_EQ(rig.history.back_instructions(601), BackResult::no_earlier_state);
    EXPECT_EQ(rig.history.instructions(), total) << "a refused step back changes nothing";
    EXPECT_EQ(rig.history.back_to_last_start(), BackResult::no_earlier_state) << "the start lies too far back";
    EXPECT_EQ(rig.history.back_instructions(600), BackResult::done);
    EXPECT_EQ(rig.history.instructions(), total - 600);
}

TEST(HistoryBound, HoldsNoMoreBytesThanAllowed) {
    MachineHistory::Limits limits;
    limits.bytes = 2u << 20;
    limits.instructions_between_states = 50;
    HistoryRig rig({}, limits);
    prepare(rig);
    // A script that changes a page of memory on every pass, so that every kept state
    // holds pages of its own.
    std::vector<uint32_t> words;
    // The 32 pages are copied from 0x40000-0x5FFFF to 0x60000-0x7FFFF, side by side without
    // overlap. A pass is 32 moves, 32 adds and the INT, 65 instructions, so it is longer than the
    // 50 set between states.
    for (uint32_t page = 0; page < 32; ++page) {
        words.push_back(0xC0000000u | 4096);  // memory move of a page
        words.push_back(0x40000 + page * 4096);
        words.push_back(0x60000 + page * 4096);
        words.push_back(add_to_register(SRTCHB, 1));
        words.push_back(0);
    }
    words.push_back(interrupt);
    words.push_back(3);
    std::vector<uint8_t> source(32 * 4096);
    for (size_t k = 0; k < source.size(); ++k) source[k] = uint8_t(k * 13 + k / 4096);
    rig.load_bytes(0x40000, source);
    rig.load(start, words);
    rig.load_dsp(start);
    for (int pass = 0; pass < 24; ++pass) {
        rig.run();
        ASSERT_EQ(rig.wait_for_stop(), int_stop);
        uint8_t* from = rig.history.memory_block(0x40000, 32 * 4096);
        // Flips one byte in each source page, at another offset each pass. Without it every pass
        // after the first would copy the same bytes and leave the target pages unchanged. The 24
        // passes rewrite 24 * 128 KiB = 3 MiB, more than the 2 MiB allowed.
        for (uint32_t page = 0; page < 32; ++page) from[page * 4096 + pass] ^= 0xFF;  // the next pass copies other bytes
        rig.load_dsp(start);
    }
    EXPECT_LE(rig.history.held_bytes(), limits.bytes);
    EXPECT_GT(rig.history.earliest_instruction(), 0u) << "the oldest states were dropped";
}

} // namespace
} // namespace zintu::test

namespace zintu::test {
namespace {

// A WRITE(10) to a target that disconnects after the command and reselects the chip.
std::vector<uint32_t> write_with_disconnect() {
    // A run without trouble takes 15 instructions, up to the INT 1 at 20070. The target leaves
    // before any data has moved, so the data move after the reselection starts at the first byte.
    return {
        select_atn(0x01), start + 0x78,        // 20000
        move_when(msg_out, 1), identify_at,    // 20008: IDENTIFY with the disconnect privilege
        move_when(command, 10), cdb_at,        // 20010
        move_when(msg_in, 1), message_at,      // 20018: DISCONNECT
        clear_ack, 0,                          // 20020
        wait_disconnect, 0,                    // 20028
        wait_reselect, start + 0x78,           // 20030
        move_when(msg_in, 1), message_at,      // 20038: IDENTIFY
        clear_ack, 0,                          // 20040
        move_when(data_out, 512), data_at,     // 20048
        move_when(status, 1), status_at,       // 20050
        move_when(msg_in, 1), message_at,      // 20058: COMMAND COMPLETE
        clear_ack, 0,                          // 20060
        wait_disconnect, 0,                    // 20068
        interrupt, 1,                          // 20070
        interrupt, 9,                          // 20078: not selected, or not reselected
    };
}

class AcrossADisconnect : public ::testing::TestWithParam<uint64_t> {
protected:
    AcrossADisconnect() {
        // The stream is a temporary: it is closed at the end of this statement, so the file is
        // complete on disk before the settings check below.
        std::ofstream(folder_ / "bus.toml") << "[[target]]\nid = 0\ndisconnect = \"after-command\"\n";
        settings_.bus_file = folder_ / "bus.toml";
        EXPECT_TRUE(sim::check_machine_settings(settings_).empty());
    }
    void prepare_disconnecting(HistoryRig& rig) {
        // 0x80 is IDENTIFY and 0x40 the privilege to disconnect. The plain 0x80 in `prepare` does
        // not give the target that right.
        rig.load_bytes(identify_at, {0xC0});
        rig.load_bytes(cdb_at, {0x2A, 0, 0, 0, 0, written_block, 0, 0, 1, 0});
        rig.load_bytes(data_at, block_pattern());
        rig.load(start, write_with_disconnect());
        rig.load_dsp(start);
    }
    uint64_t forward_alone() {
        HistoryRig rig(settings_);
        prepare_disconnecting(rig);
        // One stop in the list means that INT 1 came first. After an INT 9, DSPS would not be 1,
        // so `run_to_the_end` would run on and add a second stop.
        EXPECT_EQ(run_to_the_end(rig), std::vector<int>{int_stop});
        EXPECT_EQ(rig.get32(DSPS), 1u);
        EXPECT_EQ(rig.machine.disk().state().selections, 1u) << "one selection: the rest came by reselection";
        return machine_state_hash(rig.machine);
    }

    TempFolder folder_;
    sim::MachineSettings settings_;
};

TEST_P(AcrossADisconnect, ForwardBackForwardGivesTheSameMachineAsForwardAlone) {
    uint64_t alone = forward_alone();
    HistoryRig rig(settings_);
    prepare_disconnecting(rig);
    ASSERT_EQ(run_to_the_end(rig), std::vector<int>{int_stop});
    ASSERT_EQ(rig.history.back_instructions(GetParam()), BackResult::done);
    EXPECT_EQ(run_to_the_end(rig), std::vector<int>{int_stop});
    EXPECT_EQ(machine_state_hash(rig.machine), alone);
    EXPECT_EQ(rig.history.divergences(), 0u);
}

// Going back re-runs the machine from a kept state: nothing of that re-run reaches the
// trace (its bus events neither) or the waveform, which ends where the run ended.
TEST_F(AcrossADisconnect, AStepBackWritesNothingOfItsReRunToTheTraceOrTheWaveform) {
    // Both files have to be named before the rig is made, since it takes its settings in the
    // constructor.
    settings_.trace_file = folder_ / "trace.txt";
    settings_.vcd_file = folder_ / "bus.vcd";
    auto text_of = [](const std::string& path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    std::string trace_before, vcd_before, trace_after, vcd_after;
    {
        HistoryRig rig(settings_);
        prepare_disconnecting(rig);
        ASSERT_EQ(run_to_the_end(rig), std::vector<int>{int_stop});
        trace_before = text_of(settings_.trace_file);
        // Brings the waveform file up to date first; events still in a buffer would otherwise
        // reach the file later and look as if the step back had written them.
        rig.machine.waveform()->flush();
        vcd_before = text_of(settings_.vcd_file);
        // From 15 back to 5, just before WAIT DISCONNECT. The part run again holds the selection,
        // the messages and the command, so there are bus events that could leak.
        ASSERT_EQ(rig.history.back_instructions(10), BackResult::done);
        rig.registers();
        trace_after = text_of(settings_.trace_file);
    }
    // Read after the block has destroyed the rig, so anything written while the machine closes its
    // files is included.
    vcd_after = text_of(settings_.vcd_file);
    // Searching backwards from position 0 can match at the very beginning only, so this tests that
    // the old text is a prefix of the new one.
    ASSERT_EQ(trace_after.rfind(trace_before, 0), 0u);
    std::string added = trace_after.substr(trace_before.size());
    // The one line end must be the last character. Empty text would pass as well, since size() - 1
    // then equals npos; the next check rules that out.
    EXPECT_EQ(added.find('\n'), added.size() - 1) << "only the step back's own line:\n" << added;
    EXPECT_EQ(added.rfind("          step back:", 0), 0u) << added;
    ASSERT_EQ(vcd_after.rfind(vcd_before, 0), 0u);
    EXPECT_EQ(vcd_after.substr(vcd_before.size()), "") << "the waveform ends where the run ended";
}

// Before the fetch of: the IDENTIFY the reselection brings, WAIT RESELECT (the target
// gone, its reselection due), WAIT DISCONNECT, the DISCONNECT message.
INSTANTIATE_TEST_SUITE_P(Points, AcrossADisconnect, ::testing::Values(8, 9, 10, 12),
                         [](const auto& info) { return "Back" + std::to_string(info.param); });

TEST(TraceMarks, AStepBackAndTheStartAfterItAreInTheTraceAndTheReRunIsNot) {
    TempFolder folder;
    sim::MachineSettings settings;
    settings.trace_file = folder / "trace.txt";
    HistoryRig rig(settings);
    prepare(rig);
    rig.run();
    ASSERT_EQ(rig.wait_for_stop(), int_stop);
    uint64_t end = rig.history.instructions();
    auto trace = [&] {
        std::ifstream in(settings.trace_file);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    std::string before = trace();
    ASSERT_EQ(rig.history.back_instructions(6), BackResult::done);
    std::string after_back = trace();
    ASSERT_EQ(after_back.rfind(before, 0), 0u);
    // With the stop at 777 the line reads "to instruction 771 from 777; instructions 1-771
    // re-run". The ending "kept at 0" holds as long as the default limits keep no state between 0
    // and 771, so a shorter default spacing would change this text.
    EXPECT_EQ(after_back.substr(before.size()),
              "          step back: to instruction " + std::to_string(end - 6) + " from " + std::to_string(end) +
                  "; instructions 1-" + std::to_string(end - 6) + " re-run untraced from the state kept at 0\n");
    rig.run();
    ASSERT_EQ(rig.wait_for_stop(), int_stop);
    std::string forward = trace().substr(after_back.size());
    EXPECT_EQ(forward.rfind("          forward again from instruction " + std::to_string(end - 6) + "\n", 0), 0u)
        << forward;
    EXPECT_NE(forward.find("MOVE 512 WHEN DATA_OUT"), std::string::npos) << "the data move runs again, traced" << forward;
}

// A loop run (L): one start, then iteration after iteration restarted without a start
// of its own, each logging its polls and reads. Past what the history may hold, its
// oldest inputs go, but the start stays for Backspace; a step back still replays.
TEST(HistoryBound, ALongLoopRunKeepsItsStartWhenItsInputsOutgrowTheLimit) {
    MachineHistory::Limits limits;
    limits.bytes = 1u << 20;
    limits.inputs_between_states = 2000;
    HistoryRig rig({}, limits);
    rig.load(start, {add_to_register(SRTCHB, 1), 0, interrupt, 1});
    rig.load_dsp(start);
    uint64_t began = rig.history.instructions();
    uint64_t states_hash = machine_state_hash(rig.machine);
    // Marked once by hand, and the loop writes DCNTL itself: `run` would mark a start on every
    // iteration, and the way back to the last start would then be one iteration long.
    rig.history.mark_start();
    for (int iteration = 0; iteration < 3000; ++iteration) {
        rig.set(DCNTL, 0x10);
        rig.set(DCNTL, 0x00);
        rig.set(DCNTL, 0x04);
        ASSERT_EQ(rig.wait_for_stop(), int_stop);
        // The reads add inputs to the history on every iteration, which is what makes it outgrow
        // the limit although only two instructions run.
        rig.registers();
        rig.load_dsp(start);
    }
    ASSERT_LE(rig.history.held_bytes(), limits.bytes);
    // Goes back over the INT alone, so DSP is the INT's address and not the script start that the
    // last `load_dsp` set after it.
    EXPECT_EQ(rig.history.step_back(), BackResult::done);
    EXPECT_EQ(rig.get32(DSP), start + 8) << "back before the last iteration's INT";
    // Goes back over all 3000 iterations to the mark. SRTCHB then held 3000 mod 256 = 184 and must
    // be 0 again, as the hash taken before the mark also requires.
    ASSERT_EQ(rig.history.back_to_last_start(), BackResult::done);
    EXPECT_EQ(rig.history.instructions(), began);
    EXPECT_EQ(machine_state_hash(rig.machine), states_hash);
    EXPECT_EQ(rig.get32(SRTCHB) & 0xFF, 0u);
    // Forward again from there, and back to it again.
    rig.run();
    ASSERT_EQ(rig.wait_for_stop(), int_stop);
    EXPECT_EQ(rig.history.step_back(), BackResult::done);
    EXPECT_EQ(rig.get32(DSP), start + 8);
}

} // namespace
} // namespace zintu::test
