// Random scripts run free (in slices of random size) and single-stepped end with the
// same registers and memory: the fetch loop, the resumable moves and the stops agree,
// and a move that stops itself (its own write reaching ISTAT's abort bit or SCNTL1's
// RST through the card's window) leaves DBC and DNAD telling exactly what it moved.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

#include "sim/script_rig.h"

namespace zintu::test {
namespace {

using namespace words;

constexpr uint32_t window = 0xD800 * 16 + 0x7E00;  // the card's registers in memory
constexpr uint32_t library = data_base;             // instruction words a script copies over itself
constexpr uint32_t data = data_base + 0x100;        // bytes the moves shuffle
constexpr uint32_t data_size = 0x100;
constexpr uint32_t end_vector = 0x1234;

// Registers a script's register move works on: plain ones, and SCNTL1 / ISTAT, whose
// writes act (a reset of the bus, an abort).
constexpr uint8_t move_registers[] = {SFBR, SRTCHA, SRTCHA + 1, TEMP, TEMP + 3, DFIFO, CTEST8, SRTCHB,
                                      SRTCHB + 2, DNAD, DBC, DSPS + 1, SCNTL1, ISTAT};
// Where a memory move into the card's window starts: plain registers, and runs that
// reach ISTAT or SCNTL1 part way. (Not SCNTL0: its target mode bit would leave a
// script that slid onto a block move waiting for an initiator.)
constexpr uint8_t window_starts[] = {SFBR, SRTCHA, TEMP, TEMP + 2, DFIFO, ISTAT, SCNTL1, SODL - 3, SRTCHB};

struct Script {
    std::vector<uint32_t> words;
    std::vector<uint32_t> starts;  // the instructions' addresses
};

uint32_t register_move(std::mt19937& rng) {
    uint32_t form = 5 + rng() % 3, op = rng() % 8;
    uint32_t reg = move_registers[rng() % std::size(move_registers)];
    uint32_t value = rng() % 4 == 0 ? 0x80 : rng() & 0xFF;
    if (reg == SCNTL1) value = rng() % 2 ? 0x08 : 0x00;
    return 0x40000000u | form << 27 | op << 24 | reg << 16 | value << 8;
}

// Instructions that end: register moves, forward jumps and calls, memory moves in
// RAM, into the window and over the script ahead (copies from the library), then INT.
Script random_script(std::mt19937& rng) {
    const int count = 4 + int(rng() % 12);
    std::vector<int> kinds;
    std::vector<uint32_t> starts;
    uint32_t at = script_base;
    for (int k = 0; k < count; ++k) {
        int kind = int(rng() % 6);
        kinds.push_back(kind);
        starts.push_back(at);
        at += kind >= 3 ? 12 : 8;
    }
    const uint32_t end = at;
    Script s;
    s.starts = starts;
    auto later = [&](int k) {  // an instruction after k, or the final INT
        int ahead = k + 1 + int(rng() % uint32_t(count - k));
        return ahead < count ? starts[size_t(ahead)] : end;
    };
    for (int k = 0; k < count; ++k) {
        switch (kinds[size_t(k)]) {
        case 0:
        case 1: s.words.insert(s.words.end(), {register_move(rng), uint32_t(rng())}); break;
        case 2: {
            uint32_t condition = rng() % 2 ? 0x00080000 : 0x000C0000 | (rng() & 0xFF00) | (rng() & 0xFF);
            uint32_t opcode = rng() % 2;  // JUMP or CALL
            s.words.insert(s.words.end(), {0x80000000u | opcode << 27 | condition, later(k)});
            break;
        }
        case 3: {  // within RAM, overlapping as it comes
            uint32_t n = rng() % 64;
            s.words.insert(s.words.end(), {memory_move(n), data + uint32_t(rng() % (data_size - 64)),
                                           data + uint32_t(rng() % (data_size - 64))});
            break;
        }
        case 4: {  // into the card's window, longer than a unit's 4 bytes, never reaching DSP
            uint8_t start = window_starts[rng() % std::size(window_starts)];
            uint32_t most = start < DSP ? std::min<uint32_t>(16, DSP - start) : 4;
            uint32_t n = 1 + uint32_t(rng() % most);
            s.words.insert(s.words.end(), {memory_move(n), data + uint32_t(rng() % (data_size - 16)), window + start});
            break;
        }
        default: {  // new words over an instruction ahead
            uint32_t target = later(k);
            uint32_t entry = library + 8 * (rng() % 8);
            s.words.insert(s.words.end(), {memory_move(8), entry, target});
            break;
        }
        }
    }
    s.words.insert(s.words.end(), {int_always, end_vector});
    return s;
}

void prepare(ScriptRig& rig, const Script& s, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint32_t> lib;
    for (int k = 0; k < 8; ++k) {
        if (k % 2 == 0) lib.insert(lib.end(), {register_move(rng), 0});
        else lib.insert(lib.end(), {int_always, uint32_t(k)});
    }
    rig.words(library, lib);
    std::vector<uint8_t> bytes;
    for (uint32_t k = 0; k < data_size; ++k) bytes.push_back(rng() % 3 == 0 ? 0x80 : uint8_t(rng()));
    rig.bytes(data, bytes);
    rig.words(script_base, s.words);
    rig.set32(SRTCHA, 0x11223344);
    rig.set(SFBR, uint8_t(rng()));
}

// The chip's registers as they stand (ISTAT, DSTAT and SSTAT0 as first read after the
// stop, the single-step bits left out), the script and its data.
struct Outcome {
    std::array<uint32_t, 16> words{};
    uint8_t dstat = 0, sstat0 = 0, istat = 0;
    bool running = false;
    std::vector<uint8_t> memory;
    bool operator==(const Outcome&) const = default;
};

Outcome outcome(ScriptRig& rig, uint8_t istat, uint8_t dstat) {
    Outcome o;
    o.running = rig.running();
    o.istat = istat;
    o.dstat = uint8_t(dstat & ~0x08);
    o.sstat0 = rig.get(SSTAT0);
    sim::Siop& chip = rig.machine.siop();
    for (uint8_t k = 0; k < 16; ++k) o.words[k] = chip.reg32(uint8_t(4 * k));
    o.words[DCNTL / 4] &= ~(uint32_t(0x10) << 8 * (DCNTL % 4));
    o.memory = rig.memory(script_base, 0x200);
    std::vector<uint8_t> d = rig.memory(data, data_size);
    o.memory.insert(o.memory.end(), d.begin(), d.end());
    return o;
}

std::string describe(const Outcome& o) {
    char b[64];
    std::string s;
    for (int k = 0; k < 16; ++k) {
        std::snprintf(b, sizeof b, "%02x:%08x ", 4 * k, o.words[size_t(k)]);
        s += b;
    }
    std::snprintf(b, sizeof b, "DSTAT %02x SSTAT0 %02x ISTAT %02x running %d", o.dstat, o.sstat0, o.istat, o.running);
    return s + b;
}

TEST(EngineDifferential, RandomScriptsRunFreeAndSteppedEndAlike) {
    std::mt19937 rng(20261225);
    int stopped_themselves = 0;
    for (int run = 0; run < 400; ++run) {
        Script s = random_script(rng);
        uint32_t seed = rng();
        uint32_t slice = 1 + rng() % 40;

        ScriptRig free;
        prepare(free, s, seed);
        free.set(DMODE, 0x01);
        free.start(script_base);
        for (int k = 0; k < 1000 && free.running(); ++k) free.run(slice);
        uint8_t istat = free.get(ISTAT);
        Outcome a = outcome(free, istat, free.get(DSTAT));

        ScriptRig stepped;
        prepare(stepped, s, seed);
        stepped.set(DMODE, 0x01);
        uint8_t dstat = 0;
        for (int k = 0; k < 1000; ++k) {  // a step that stops with more than the step ends it
            stepped.start(k == 0 ? script_base : stepped.get32(DSP), true);
            stepped.run(1000);
            istat = stepped.get(ISTAT);
            dstat = stepped.get(DSTAT);
            if ((istat & 0x02) != 0 || dstat != 0x88) break;
        }
        Outcome b = outcome(stepped, istat, dstat);

        ASSERT_FALSE(a.running) << "run " << run << ": " << describe(a);
        EXPECT_EQ(a, b) << "run " << run << "\nfree:    " << describe(a) << "\nstepped: " << describe(b);
        if (a.dstat == 0x90 || (a.sstat0 & 0x02)) ++stopped_themselves;
    }
    EXPECT_GT(stopped_themselves, 20);  // the mix reaches moves that stop themselves
}

// One move that stops itself part way: DBC and DNAD tell what it moved, free and stepped.
TEST(EngineDifferential, AMoveThatAbortsItselfCountsTheByteThatDidIt) {
    for (bool stepping : {false, true}) {
        ScriptRig rig;
        rig.bytes(data, {0x11, 0x80, 0x22, 0x33});  // the second byte lands on ISTAT
        rig.words(script_base, {memory_move(4), data, window + DFIFO, int_always, 1});
        rig.start(script_base, stepping);
        rig.run(100, 1);
        EXPECT_FALSE(rig.running());
        EXPECT_EQ(rig.get(DSTAT), 0x90) << "stepping " << stepping;
        EXPECT_EQ(rig.get32(DBC), 0xC0000002u) << "stepping " << stepping;  // two bytes left
        EXPECT_EQ(rig.get32(DNAD), window + DFIFO + 2) << "stepping " << stepping;
        EXPECT_EQ(rig.get(CTEST8), 0x00);  // the byte after ISTAT was never written
        EXPECT_EQ(rig.get32(DSP), script_base + 12);
    }
}

// A block move in whose own byte resets the bus: INQUIRY data moved into the card's
// window so that its fifth byte (0x1f) lands on SCNTL1 and asserts RST.
TEST(EngineDifferential, ABlockMoveThatResetsTheBusCountsTheByteThatDidIt) {
    for (bool stepping : {false, true}) {
        ScriptRig rig;
        rig.bytes(data, {0x80});
        rig.bytes(data + 0x10, {0x12, 0, 0, 0, 0x24, 0});  // INQUIRY, 36 bytes
        const uint32_t to = window + SCNTL1 - 4;
        rig.words(script_base, {select_atn(0x01), 0, move_when(msg_out, 1), data, move_when(command, 6), data + 0x10,
                                move_when(data_in, 36), to, int_always, 1});
        if (stepping) {
            for (uint32_t at = script_base; at < script_base + 24; at = rig.get32(DSP)) {
                rig.start(at, true);
                rig.run(10'000);
                ASSERT_EQ(rig.get(DSTAT), 0x88);
            }
            rig.start(script_base + 24, true);
        } else {
            rig.start(script_base);
        }
        rig.run(10'000);
        EXPECT_FALSE(rig.running());
        EXPECT_EQ(rig.get(SSTAT0), 0x02) << "stepping " << stepping;
        EXPECT_EQ(rig.get32(DBC), move_when(data_in, 36 - 5)) << "stepping " << stepping;
        EXPECT_EQ(rig.get32(DNAD), to + 5) << "stepping " << stepping;
        EXPECT_EQ(rig.get32(DSP), script_base + 32);
    }
}

} // namespace
} // namespace zintu::test
