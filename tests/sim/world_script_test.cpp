// Scripts against targets a bus file sets up, on the paths error handling exists for:
// reselection of the chip's own ID, reselections falling due while the chip is busy,
// SELECT lost to a reselection, causes raised while the chip is halted, parity in each
// phase as SCNTL0 asks, and the same stops with and without a bus file.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "sim/scsi/bus_monitor.h"
#include "sim/script_rig.h"
#include "sim/vcd_reader.h"
#include "support/temp_folder.h"

namespace zintu::test {
namespace {

using namespace words;

// The places must not overlap: the longest message out is 6 bytes and the longest CDB 10, each
// inside its 16 bytes, and the 5-byte SDTR answer fits after message_at. The buffer comes last
// because it takes up to 4096 bytes.
constexpr uint32_t identify_at = data_base, cdb_at = data_base + 0x10, buffer_at = data_base + 0x100,
                   status_at = data_base + 0x80, message_at = data_base + 0x88;
// The tests compare SSTAT0 as a whole with one of these, so a second cause raised beside the
// expected one fails them too.
constexpr uint8_t sstat0_reselected = 0x10, sstat0_parity = 0x01, sstat0_mismatch = 0x80;
constexpr uint8_t scntl1_enable_reselection = 0x20;

// The register's offset goes in bits 16 to 23 and the value in bits 8 to 15: offset 0x13 with
// value 0 gives 0x78130000, MOVE 0x00 TO SRTCHA3. The second word of the instruction is 0 and is
// written by the caller.
constexpr uint32_t move_to_register(uint8_t offset, uint8_t value) {
    return 0x78000000u | uint32_t(offset) << 16 | uint32_t(value) << 8;
}
// Adds 1 to SFBR. It needs no target and no bus phase, so it serves as work for a busy chip and as
// an instruction whose running would show in DSP.
constexpr uint32_t sfbr_plus_one = 0x7E080100;

// A machine on a bus file written into a fresh folder ("" : no bus file).
class BusRig {
public:
    explicit BusRig(const std::string& bus_text) : rig_(Path::memory, settings(bus_text)) { rig_.grant_bus(); }
    ScriptRig& operator*() { return rig_; }
    ScriptRig* operator->() { return &rig_; }

private:
    sim::MachineSettings settings(const std::string& bus_text) {
        sim::MachineSettings s;
        // Leaves bus_file as the settings have it by default, which is the case without a bus
        // file.
        if (bus_text.empty()) return s;
        s.bus_file = folder_ / "bus.toml";
        // The unnamed stream is closed when this statement ends, so the text is complete in the
        // file before the settings reach the rig.
        std::ofstream(s.bus_file) << bus_text;
        return s;
    }
    // Must stay declared before rig_: members are built in this order, and building rig_ calls
    // settings(), which writes into the folder. In the other direction the rig goes first, while
    // its folder still exists.
    TempFolder folder_;
    ScriptRig rig_;
};

// The times of the bus events, as a monitor hears them.
struct EventTimes final : sim::BusMonitor {
    void event(uint64_t time, const sim::BusEvent& e) override { events.push_back({e.kind, time}); }
    // Gives the time of the first event of a kind, or of a later one when `skip` is set; skip
    // counts down on events of that kind alone, because the kind is compared first.
    uint64_t first(sim::BusEventKind kind, size_t skip = 0) const {
        for (const auto& [k, t] : events)
            if (k == kind && skip-- == 0) return t;
        // No such event. It is the largest time there is, so a difference taken with it is
        // meaningless, and a test that subtracts should rule it out first or expect a value it
        // cannot give.
        return ~uint64_t(0);
    }
    std::vector<std::pair<sim::BusEventKind, uint64_t>> events;
};

// SCID set, SELECT ATN of target 1, IDENTIFY with the privilege, READ(10) of a block,
// the DISCONNECT in, CLEAR ACK, WAIT DISCONNECT; then `after`.
std::vector<uint32_t> disconnecting_read(uint8_t scid, std::vector<uint32_t> after) {
    std::vector<uint32_t> w = {move_to_register(SCID, scid), 0,
                               select_atn(0x02), 0,
                               move_when(msg_out, 1), identify_at,
                               move_when(command, 10), cdb_at,
                               move_when(msg_in, 1), message_at,
                               clear_ack, 0,
                               wait_disconnect, 0};
    // Seven instructions of 8 bytes come before it, so `after` starts at script_base + 0x38. A
    // jump inside `after` has to be counted from there, and an instruction added above moves its
    // target.
    w.insert(w.end(), after.begin(), after.end());
    return w;
}

void load_read(ScriptRig& rig) {
    // Bit 6 of IDENTIFY is the privilege to disconnect: 0xC0 grants it where 0x80 does not. The
    // CDB asks for one block from block 0, its length in bytes 7 and 8.
    rig.bytes(identify_at, {0xC0});
    rig.bytes(cdb_at, {0x28, 0, 0, 0, 0, 0, 0, 0, 1, 0});
}

const std::string disconnecting_target = "[[target]]\nid = 1\ndisconnect = \"after-command\"\n";

// --- the reselection carries the ID the chip selected with ---

class ReselectionId : public ::testing::TestWithParam<uint8_t> {};

// SCID holds a bit, not a number: 0x80 is ID 7, 0x40 ID 6 and 0x01 ID 0. SFBR must then show that
// bit with the target's 0x02, so 0x82, 0x42 and 0x03 for the three cases.
TEST_P(ReselectionId, TheTargetReselectsTheChipsOwnIdAndTheChipAnswers) {
    const uint8_t scid = GetParam();
    BusRig rig(disconnecting_target);
    load_read(*rig);
    uint32_t end = rig->words(script_base, disconnecting_read(scid, {wait_reselect, 0, int_always, 1}));
    // A second INT right behind the script: should the chip run past INT 1, it stops with 9 in
    // DSPS instead of going on into whatever the memory holds.
    rig->words(end, {int_always, 9});
    rig->start(script_base);
    ASSERT_TRUE(rig->run_to_stop());
    EXPECT_EQ(rig->get32(DSPS), 1u);
    EXPECT_EQ(rig->get(SFBR), uint8_t(scid | 0x02)) << "the chip's ID bit and the target's";
    EXPECT_EQ(rig->get(ISTAT) & 0x08, 0x08);
}

INSTANTIATE_TEST_SUITE_P(Ids, ReselectionId, ::testing::Values(uint8_t(0x80), uint8_t(0x40), uint8_t(0x01)),
                         [](const auto& info) { return "Scid" + std::to_string(int(info.param)); });

TEST(ReselectionIdChanged, TheChipDoesNotAnswerAReselectionOfAnotherId) {
    BusRig rig(disconnecting_target);
    load_read(*rig);
    // The chip selects as ID 7 and takes ID 6 after the disconnect. The target goes on reselecting
    // the ID that selected it, so WAIT RESELECT must stay unanswered and INT 1 unreached.
    rig->words(script_base, disconnecting_read(0x80, {move_to_register(SCID, 0x40), 0, wait_reselect, 0,
                                                      int_always, 1}));
    rig->start(script_base);
    // A stop would be the failure here, so the script runs for a fixed time and is then asked
    // whether it is still running.
    rig->run(2'000'000, 10'000);
    EXPECT_TRUE(rig->running()) << "the reselection of ID 7 is not the chip's at ID 6";
}

// --- a reselection falls due at bus free + its delay, however busy the chip ---

struct DelayCase {
    // The slice is how much the host runs the machine at a time. It must have no effect on when
    // the reselection comes.
    uint32_t delay_us, slice;
    bool busy;  // the chip runs a loop (SCNTL1 bit 5 set) rather than WAIT RESELECT
};

class ReselectionDelay : public ::testing::TestWithParam<DelayCase> {};

TEST_P(ReselectionDelay, ComesAtBusFreePlusTheDelayToTheMicrosecond) {
    const DelayCase& c = GetParam();
    BusRig rig("[[target]]\nid = 1\ndisconnect = \"after-command\"\nreselect_delay_us = " +
               std::to_string(c.delay_us) + "\n");
    load_read(*rig);
    EventTimes times;
    // Set before the start, so that the bus free and the reselection are both heard.
    rig->machine.scsi_bus().set_monitor(&times);
    // The loop starts at script_base + 0x40, behind the SCNTL1 write at + 0x38, and has no end of
    // its own: the reselection, enabled by that write, is what stops it. The waiting form takes
    // the reselection as an instruction and reaches INT 1.
    std::vector<uint32_t> after = c.busy ? std::vector<uint32_t>{move_to_register(SCNTL1, scntl1_enable_reselection), 0,
                                                                 sfbr_plus_one, 0, jump, script_base + 0x40}
                                         : std::vector<uint32_t>{wait_reselect, 0, int_always, 1};
    rig->words(script_base, disconnecting_read(0x80, after));
    rig->start(script_base);
    ASSERT_TRUE(rig->run_to_stop(10'000'000, c.slice));
    // `times` was made after the rig and goes before it, so the bus must let go of the monitor
    // first.
    rig->machine.scsi_bus().set_monitor(nullptr);
    uint64_t free = times.first(sim::BusEventKind::bus_free), back = times.first(sim::BusEventKind::reselection);
    ASSERT_NE(back, ~uint64_t(0));
    // Exact to the unit. With a delay of 50 and a slice of 10'000 the reselection falls due deep
    // inside a slice; one noticed at the slice's end would come thousands of microseconds late.
    EXPECT_EQ(back - free, c.delay_us);
    // For the busy chip the reselection is an interrupt cause and stands in SSTAT0. For the
    // waiting chip it completes WAIT RESELECT, so no cause is asked for.
    if (c.busy) { EXPECT_EQ(rig->get(SSTAT0), sstat0_reselected); }
}

INSTANTIATE_TEST_SUITE_P(Sweep, ReselectionDelay, ::testing::Values(
    DelayCase{50, 10'000, true}, DelayCase{200, 10'000, true}, DelayCase{3000, 10'000, true},
    DelayCase{200, 1'000, true}, DelayCase{3000, 65'536, true}, DelayCase{1, 10'000, true},
    DelayCase{50, 10'000, false}, DelayCase{3000, 65'536, false}),
    [](const auto& info) {
        // The delay alone would not tell the cases apart: 200 and 3000 each occur with two slices,
        // and 50 both busy and waiting. Test names in a suite must be unique.
        return std::string(info.param.busy ? "Busy" : "Waiting") + std::to_string(info.param.delay_us) + "usSlice" +
               std::to_string(info.param.slice);
    });

TEST(SelectionTimeout, TakesItsTwoHundredFiftyMillisecondsWhateverTheSlices) {
    // 250'000 is a multiple of the first two slices but not of 65'536: three of those make 196'608
    // and four 262'144, so there the timeout has to fall inside a slice.
    for (uint32_t slice : {1'000u, 10'000u, 65'536u}) {
        BusRig rig("");
        EventTimes times;
        rig->machine.scsi_bus().set_monitor(&times);
        // The mask 0x10 is ID 4, where nobody answers. The chip stops on the timeout before it
        // gets to the INT.
        rig->words(script_base, {select_atn(0x10), 0, int_always, 1});
        rig->start(script_base);
        ASSERT_TRUE(rig->run_to_stop(10'000'000, slice));
        rig->machine.scsi_bus().set_monitor(nullptr);
        EXPECT_EQ(times.first(sim::BusEventKind::selection_timeout) - times.first(sim::BusEventKind::selection),
                  250'000u) << "slice " << slice;
        EXPECT_EQ(rig->get(SSTAT0), 0x20);
    }
}

// The chip's stop is drawn at its own microsecond, not at the end of the host's slice.
TEST(ChipInTheWaveform, AnInterruptTwoMicrosecondsAfterBusFreeIsDrawnThere) {
    TempFolder folder;
    sim::MachineSettings s;
    s.vcd_file = folder / "run.vcd";
    {
        // The rig lives in a block of its own, so the machine is gone and the waveform complete
        // before the file is read below.
        ScriptRig rig(Path::memory, s);
        rig.grant_bus();
        rig.bytes(identify_at, {0x80});
        rig.bytes(cdb_at, {0x00, 0, 0, 0, 0, 0});
        rig.words(script_base, {select_atn(0x01), 0, move_when(msg_out, 1), identify_at, move_when(command, 6),
                                cdb_at, move_when(status, 1), status_at, move_when(msg_in, 1), message_at,
                                clear_ack, 0, wait_disconnect, 0, int_always, 1});
        rig.start(script_base);
        ASSERT_TRUE(rig.run_to_stop(1'000'000, 10'000));
    }
    std::ifstream in(s.vcd_file, std::ios::binary);
    VcdFile vcd = read_vcd(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    // BSY also falls during the selection, when the chip hands it over to the target, so the loop
    // keeps the last fall: the bus free at the end of the command.
    uint64_t free_ns = 0;
    for (const VcdChange& c : vcd.of("scsi.BSY"))
        if (c.value == 0) free_ns = c.time;
    std::vector<VcdChange> dstat = vcd.of("siop.DSTAT");
    ASSERT_FALSE(dstat.empty());
    EXPECT_EQ(dstat.back().value, 0x84u);
    EXPECT_GE(dstat.back().time, free_ns);
    // The waveform counts nanoseconds, so this allows 3 microseconds. A stop drawn at the end of
    // the 10'000-microsecond slice would lie far beyond it.
    EXPECT_LE(dstat.back().time, free_ns + 3'000) << "WAIT DISCONNECT and INT: two units after bus free";
}

// Reads the bytes as they are, white space included. It is meant for a file whose machine is gone;
// one that cannot be opened reads as empty text.
VcdFile waveform_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return read_vcd(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}

// The dump's first values, each register once; a reset pulse holds RST its 25 us; a
// reselection shows the target's arbitration (BSY and its ID bit) before SEL.
TEST(ChipInTheWaveform, FirstValuesOnceResetHeldAndTheReselectionArbitrates) {
    TempFolder folder;
    sim::MachineSettings s;
    s.vcd_file = folder / "run.vcd";
    s.bus_file = folder / "bus.toml";
    std::ofstream(s.bus_file) << disconnecting_target;
    {
        ScriptRig rig(Path::memory, s);
        rig.grant_bus();
        // The two writes follow each other with no run between them, yet the waveform must hold
        // RST for the full 25 microseconds.
        rig.set(SCNTL1, 0x08);
        rig.set(SCNTL1, 0x00);
        // Reading SSTAT0 takes away the reset's cause. Left standing, it would stop the start
        // below before its first instruction.
        rig.get(SSTAT0);
        load_read(rig);
        rig.words(script_base, disconnecting_read(0x80, {wait_reselect, 0, int_always, 1}));
        rig.start(script_base);
        ASSERT_TRUE(rig.run_to_stop(1'000'000, 10'000));
    }
    VcdFile vcd = waveform_of(s.vcd_file);
    for (const char* name : {"siop.ISTAT", "siop.DSTAT", "siop.SSTAT0", "siop.DSP"}) {
        size_t n = 0;
        for (const VcdChange& c : vcd.initial) n += c.name == name;
        EXPECT_EQ(n, 1u) << name;
        // A first value must not come twice, as an initial value and again as a change at time 0.
        // A register that did not change later has nothing to compare.
        std::vector<VcdChange> later = vcd.of(name);
        if (!later.empty()) { EXPECT_GT(later.front().time, 0u) << name << " given again at 0"; }
    }
    std::vector<VcdChange> rst = vcd.of("scsi.RST");
    // One rise and one fall: the script's own start and run must not touch RST again.
    ASSERT_EQ(rst.size(), 2u);
    EXPECT_EQ(rst[1].time - rst[0].time, 25'000u);
    std::vector<VcdChange> sel = vcd.of("scsi.SEL"), bsy = vcd.of("scsi.BSY");
    std::vector<VcdChange> io = vcd.of("scsi.I_O");
    uint64_t reselect_ns = 0;  // SEL rising with I/O: the second selection-like moment
    // The last rise of SEL wins. The first belongs to the chip's selection of the target, the
    // later one to the target's reselection.
    for (const VcdChange& c : sel)
        if (c.value == 1) reselect_ns = c.time;
    ASSERT_GT(reselect_ns, 0u);
    bool arbitrated = false;
    for (const VcdChange& c : bsy)
        if (c.value == 1 && c.time < reselect_ns && c.time + 1'000 > reselect_ns) arbitrated = true;
    EXPECT_TRUE(arbitrated) << "the target's BSY just before its SEL";
}

// --- SELECT lost to a reselection, then WAIT RESELECT ---

TEST(LostSelect, WaitReselectAfterItCompletesAtOnce) {
    BusRig rig("[[target]]\nid = 0\n[[target]]\nid = 1\ndisconnect = \"after-command\"\n");
    load_read(*rig);
    // INT 2 directly after the disconnect halts the chip while the target still owes it the data,
    // so the reselection finds nobody to answer.
    rig->words(script_base, disconnecting_read(0x80, {int_always, 2}));
    rig->start(script_base);
    ASSERT_TRUE(rig->run_to_stop());
    ASSERT_EQ(rig->get32(DSPS), 2u);
    rig->run(1'000);  // the target reselects the halted chip, which does not answer it
    ASSERT_TRUE(rig->machine.scsi_bus().reselecting());
    const uint32_t at = script_base + 0x100;
    // The added bit makes SELECT's second word relative to the next instruction: from at + 8, 8
    // more is at + 16, the WAIT RESELECT. A SELECT that went through would run into INT 3 instead,
    // so DSPS tells the two apart.
    rig->words(at, {select_atn(0x01) | 0x04000000, 8, int_always, 3, wait_reselect, 0, int_always, 1});
    rig->start(at);
    ASSERT_TRUE(rig->run_to_stop(100'000, 1'000));
    EXPECT_EQ(rig->get32(DSPS), 1u) << "reselected already: WAIT RESELECT goes on";
    // SFBR holds both ID bits, 0x80 for the chip and 0x02 for the target at ID 1, not the target
    // at ID 0 that the SELECT asked for.
    EXPECT_EQ(rig->get(SFBR), 0x82);
}

// --- causes and the connected flag across a halt ---

TEST(HaltedChip, AResetPulseWhileHaltedStopsTheNextStartAtOnce) {
    BusRig rig("");
    // The first instruction has no stop of its own, so a chip that wrongly ran it would show it by
    // a DSP beyond script_base.
    rig->words(script_base, {sfbr_plus_one, 0, int_always, 1});
    rig->set(SCNTL1, 0x08);
    rig->set(SCNTL1, 0x00);
    rig->start(script_base);
    rig->run(1'000);
    EXPECT_FALSE(rig->running());
    EXPECT_EQ(rig->get(SSTAT0), 0x02);
    EXPECT_EQ(rig->get(DSTAT), 0x80) << "no instruction ran";
    EXPECT_EQ(rig->get32(DSP), script_base);
    rig->start(script_base);  // read: the next start runs
    ASSERT_TRUE(rig->run_to_stop());
    EXPECT_EQ(rig->get32(DSPS), 1u);
}

TEST(HaltedChip, TheConnectedBitDropsWhenTheBusGoesFree) {
    BusRig rig("");
    rig->bytes(identify_at, {0x80});
    rig->bytes(cdb_at, {0x00, 0, 0, 0, 0, 0});
    // INT 2 stands between the last message byte and CLEAR ACK. The chip halts with ACK held, and
    // the target cannot leave the bus until the second part of the script releases it.
    rig->words(script_base, {select_atn(0x01), 0, move_when(msg_out, 1), identify_at, move_when(command, 6), cdb_at,
                             move_when(status, 1), status_at, move_when(msg_in, 1), message_at, int_always, 2,
                             clear_ack, 0, int_always, 1});
    rig->start(script_base);
    ASSERT_TRUE(rig->run_to_stop());
    EXPECT_EQ(rig->get32(DSPS), 2u);
    EXPECT_EQ(rig->get(ISTAT) & 0x08, 0x08) << "ACK held: the target is still there";
    // DSP already points behind INT 2, so the start goes on with CLEAR ACK.
    rig->start(rig->get32(DSP));
    ASSERT_TRUE(rig->run_to_stop());
    EXPECT_EQ(rig->get32(DSPS), 1u);
    EXPECT_EQ(rig->get(ISTAT) & 0x08, 0x00) << "no WAIT DISCONNECT ran, but the bus is free";
    EXPECT_EQ(rig->get(SCNTL1) & 0x10, 0x00);
}

// --- parity in each phase, as SCNTL0 (and SCNTL1's even parity) ask ---

struct ParityCase {
    const char* name;
    const char* phase;   // of the fault; "" for none
    // SCNTL0 0x08 turns parity checking on, and 0x02 beside it raises ATN on an error. SCNTL1 0x04
    // makes the chip send even parity, which the target takes as wrong.
    uint8_t scntl0, scntl1;
    uint8_t sstat0;      // the stop's SCSI cause (0: the script ran to an INT)
    uint32_t dsps;       // the INT it ran to
    bool atn;            // ATN raised by the chip
};

class ParityPhase : public ::testing::TestWithParam<ParityCase> {};

// INQUIRY: IDENTIFY, the CDB, DATA IN (unless the target went to STATUS), STATUS (INT 2
// unless GOOD), COMMAND COMPLETE; or a WRITE(6) of one block for the DATA OUT case.
TEST_P(ParityPhase, StopsAsTheChipIsSetUp) {
    const ParityCase& c = GetParam();
    std::string bus = "[[target]]\nid = 0\n";
    // An empty phase adds no fault section, which leaves a target without faults for the even
    // parity case.
    if (*c.phase != '\0') bus += "[[target.fault]]\nkind = \"parity\"\nphase = \"" + std::string(c.phase) + "\"\n";
    BusRig rig(bus);
    const bool writing = std::string(c.phase) == "DATA_OUT";
    rig->bytes(identify_at, {0x80});
    if (writing) rig->bytes(cdb_at, {0x0A, 0, 0, 2, 1, 0});
    else rig->bytes(cdb_at, {0x12, 0, 0, 0, 36, 0});
    rig->set(SCNTL0, c.scntl0);
    rig->set(SCNTL1, c.scntl1);
    // The jump goes to script_base + 40, the sixth instruction, which is the STATUS move. A target
    // that refuses the command goes straight to STATUS, and without the jump the data move would
    // stop on a phase mismatch.
    rig->words(script_base, {select_atn(0x01), 0,
                             move_when(msg_out, 1), identify_at,
                             move_when(command, 6), cdb_at,
                             jump_when_phase(status), script_base + 40,
                             move_when(writing ? data_out : data_in, writing ? 512 : 36), buffer_at,
                             move_when(status, 1), status_at,
                             int_if_not_data(0x00), 2,
                             move_when(msg_in, 1), message_at,
                             clear_ack, 0, wait_disconnect, 0, int_always, 1});
    rig->start(script_base);
    ASSERT_TRUE(rig->run_to_stop());
    EXPECT_EQ(rig->get(SSTAT0), c.sstat0);
    // DSPS is the number of an INT, so it is compared when the script got to one and not when a
    // SCSI cause stopped it.
    if (c.sstat0 == 0) { EXPECT_EQ(rig->get32(DSPS), c.dsps); }
    EXPECT_EQ((rig->get(SBCL) & 0x08) != 0, c.atn);
}

// The chip checks what it receives: DATA IN, STATUS and MESSAGE IN. In CMD and DATA OUT the target
// sees the error and answers with a status other than GOOD, hence INT 2 and no cause. After a bad
// message it asks for MESSAGE OUT again, so the command move meets the wrong phase.
INSTANTIATE_TEST_SUITE_P(Phases, ParityPhase, ::testing::Values(
    ParityCase{"DataInChecked", "DATA_IN", 0x08, 0, sstat0_parity, 0, false},
    ParityCase{"DataInCheckedWithAtn", "DATA_IN", 0x0A, 0, sstat0_parity, 0, true},
    ParityCase{"DataInUnchecked", "DATA_IN", 0x00, 0, 0, 1, false},
    ParityCase{"StatusChecked", "STATUS", 0x08, 0, sstat0_parity, 0, false},
    ParityCase{"StatusUnchecked", "STATUS", 0x00, 0, 0, 1, false},
    ParityCase{"MessageInChecked", "MSG_IN", 0x08, 0, sstat0_parity, 0, false},
    ParityCase{"CommandSeenByTheTargetOnly", "CMD", 0x0A, 0, 0, 2, false},
    ParityCase{"DataOutSeenByTheTargetOnly", "DATA_OUT", 0x0A, 0, 0, 2, false},
    ParityCase{"MessageOutAskedForAgain", "MSG_OUT", 0x0A, 0, sstat0_mismatch, 0, false},
    ParityCase{"EvenParityFromTheChipOnItsFirstMessage", "", 0x08, 0x04, sstat0_mismatch, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

// --- one set of defaults, with and without a bus file ---

struct DefaultsScript {
    const char* name;
    uint8_t sxfer;
    uint8_t identify;
};

class Defaults : public ::testing::TestWithParam<DefaultsScript> {};

// READ(10) of 8 blocks with SXFER as given: the same stop whatever says the defaults.
TEST_P(Defaults, TheSameScriptStopsTheSameWayWithAndWithoutABusFile) {
    // The registers that describe a stop. The test does not say what they should hold, just that
    // the three runs agree.
    struct Stop {
        uint8_t sstat0, dstat;
        uint32_t dsps, dsp;
    };
    std::vector<Stop> stops;
    // The run without a bus file comes first and is the measure for the others. The last text
    // spells out settings that the second leaves to their defaults.
    for (const char* bus : {"", "[[target]]\nid = 0\n",
                            "[[target]]\nid = 0\ndisconnect = \"never\"\nsdtr = \"async\"\nblocks = 2048\n"}) {
        BusRig rig(bus);
        rig->bytes(identify_at, {GetParam().identify});
        rig->bytes(cdb_at, {0x28, 0, 0, 0, 0, 0, 0, 0, 8, 0});
        rig->set(SXFER, GetParam().sxfer);
        rig->words(script_base, {select_atn(0x01), 0, move_when(msg_out, 1), identify_at, move_when(command, 10),
                                 cdb_at, move_when(data_in, 4096), buffer_at, move_when(status, 1), status_at,
                                 move_when(msg_in, 1), message_at, clear_ack, 0, wait_disconnect, 0, int_always, 1});
        rig->start(script_base);
        // EXPECT and not ASSERT, so that a run which does not stop still adds its entry and the
        // later indexes keep matching the bus files.
        EXPECT_TRUE(rig->run_to_stop());
        stops.push_back({rig->get(SSTAT0), rig->get(DSTAT), rig->get32(DSPS), rig->get32(DSP)});
    }
    for (size_t k = 1; k < stops.size(); ++k) {
        EXPECT_EQ(stops[k].sstat0, stops[0].sstat0) << "bus file " << k;
        EXPECT_EQ(stops[k].dstat, stops[0].dstat) << "bus file " << k;
        EXPECT_EQ(stops[k].dsps, stops[0].dsps) << "bus file " << k;
        EXPECT_EQ(stops[k].dsp, stops[0].dsp) << "bus file " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Scripts, Defaults, ::testing::Values(
    DefaultsScript{"AsynchronousWithPrivilege", 0x00, 0xC0},
    DefaultsScript{"SxferOffsetOnAnAsynchronousTarget", 0x08, 0x80}),
    [](const auto& info) { return std::string(info.param.name); });

// --- the agreed period sets the speed of the data phases ---

struct SpeedCase {
    const char* name;
    const char* sdtr;       // the target's answer
    uint8_t asked_period;   // in the chip's SDTR (4 ns units)
    uint8_t sxfer;
    // The period in force is the longer of the two asked for. With 12 from the chip and 25 from
    // the target it is 25 * 4 = 100 ns, and 4096 bytes take 409.6 us, rounded up to 410.
    uint64_t data_in_us;    // 4096 bytes, rounded up; the move's own fetch comes on top
};

class DataSpeed : public ::testing::TestWithParam<SpeedCase> {};

// Phase changes, stamped as a monitor hears them.
struct PhaseTimes final : sim::BusMonitor {
    void event(uint64_t time, const sim::BusEvent& e) override {
        if (e.kind == sim::BusEventKind::phase) phases.push_back({e.phase, time});
    }
    // Gives the first time the bus entered the phase. DATA IN and STATUS come once in this script;
    // MESSAGE IN comes twice, and the second would not be found.
    uint64_t at(sim::ScsiPhase phase) const {
        for (const auto& [p, t] : phases)
            if (p == phase) return t;
        return ~uint64_t(0);
    }
    std::vector<std::pair<sim::ScsiPhase, uint64_t>> phases;
};

TEST_P(DataSpeed, OneBytePerAgreedPeriodAndPerMicrosecondAsynchronously) {
    // The data phase is spread over many slices of 100 and fits into one of 100'000; the time it
    // takes must be the same.
    for (uint32_t slice : {100u, 100'000u}) {
        BusRig rig(std::string("[[target]]\nid = 0\nsdtr = \"") + GetParam().sdtr + "\"\nsdtr_period = 25\nsdtr_offset = 8\n");
        PhaseTimes times;
        rig->machine.scsi_bus().set_monitor(&times);
        // IDENTIFY and the chip's SDTR go out as one message of 6 bytes: 0x01 for an extended
        // message, its length 3, the code 0x01, the period and the offset 8.
        rig->bytes(identify_at, {0x80, 0x01, 0x03, 0x01, GetParam().asked_period, 8});
        rig->bytes(cdb_at, {0x28, 0, 0, 0, 0, 0, 0, 0, 8, 0});
        rig->set(SXFER, GetParam().sxfer);
        // The 5 bytes in are the target's own SDTR. Its last byte is left with ACK held, so CLEAR
        // ACK has to come before the target can go on to COMMAND.
        rig->words(script_base, {select_atn(0x01), 0, move_when(msg_out, 6), identify_at, move_when(msg_in, 5),
                                 message_at, clear_ack, 0, move_when(command, 10), cdb_at,
                                 move_when(data_in, 4096), buffer_at, move_when(status, 1), status_at,
                                 move_when(msg_in, 1), message_at, clear_ack, 0, wait_disconnect, 0, int_always, 1});
        rig->start(script_base);
        ASSERT_TRUE(rig->run_to_stop(10'000'000, slice));
        rig->machine.scsi_bus().set_monitor(nullptr);
        EXPECT_EQ(rig->get(DSTAT), 0x84) << "slice " << slice;
        // From the change to DATA IN to the change to STATUS, so selection, messages and the
        // command are left out. The one microsecond of play above the expected time is for the
        // move's fetch.
        uint64_t took = times.at(sim::ScsiPhase::status) - times.at(sim::ScsiPhase::data_in);
        EXPECT_GE(took, GetParam().data_in_us) << "slice " << slice;
        EXPECT_LE(took, GetParam().data_in_us + 1) << "slice " << slice;
    }
}

INSTANTIATE_TEST_SUITE_P(Agreements, DataSpeed, ::testing::Values(
    SpeedCase{"Asynchronous", "async", 25, 0x00, 4096},
    SpeedCase{"TheTargetsPeriod", "agree", 12, 0x08, 410},    // 100 ns: 409.6 us
    SpeedCase{"TheChipsLongerPeriod", "agree", 50, 0x08, 820}),  // 200 ns: 819.2 us
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zintu::test
