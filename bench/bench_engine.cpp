// Script engine speed on the simulated chip: a tight loop (a register move and a
// conditional jump back) beside a bare fetch-decode-execute loop over the same two
// instructions in the same run, CALL/RETURN pairs, and a memory move in RAM beside
// memcpy of the same size. Goals: the engine loop at least 0.4 of the bare loop; a
// memory move no slower than a quarter of memcpy; the loop counted for coverage at least
// 0.7 of the same loop uncounted. Each figure is the best of
// five windows, so that a busy machine disturbs it less; an argument sets the seconds
// each figure is measured for in all (default 1).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/little_endian.h"
#include "sim/machine/machine.h"

namespace {

using namespace zintu::sim;
using Clock = std::chrono::steady_clock;

constexpr uint32_t script = 0x20000, sub = 0x20100, from = 0x40000, to = 0x60000;
constexpr uint32_t move_size = 0x10000;
constexpr uint32_t slice = 1'000'000;

void put_words(Machine& m, uint32_t at, std::initializer_list<uint32_t> words) {
    for (uint32_t w : words) {
        for (int k = 0; k < 4; ++k) m.mem_write(at + k, uint8_t(w >> (8 * k)));
        at += 4;
    }
}

// A machine whose card may master the bus, running the script at `script`.
void start(Machine& m) {
    m.port_write(0xD6, 0xC1);  // channel 5: cascade
    m.port_write(0xD4, 0x01);  // unmasked
    m.siop().write(0x34, 0x01);  // DMODE: manual start
    m.siop().set_reg32(0x2C, script);
    m.siop().write(0x3B, 0x04);  // DCNTL: start
}

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

constexpr int windows = 5;

// The best rate of `work` (which returns what it did) over windows of `seconds`.
template <typename Work>
double best_rate(double seconds, Work work) {
    double best = 0;
    for (int w = 0; w < windows; ++w) {
        auto t = Clock::now();
        double done = 0, spent = 0;
        while ((spent = seconds_since(t)) < seconds) done += work();
        best = std::max(best, done / spent);
    }
    return best;
}

// Instructions per second of the script at `script`.
double instructions_per_second(Machine& m, double seconds) {
    start(m);
    double rate = best_rate(seconds, [&] {
        uint64_t before = m.siop().engine().instructions();
        m.advance(slice);
        return double(m.siop().engine().instructions() - before);
    });
    if (!m.siop().running()) {
        std::fprintf(stderr, "the benchmark script stopped\n");
        std::exit(1);
    }
    return rate;
}

// The loop's two instructions through a plain fetch-decode-execute loop: words from a
// byte array, a switch on the class, the operator and the condition decoded from the
// words each time, registers in a local array. No simulated time, no bus, no chip.
double bare_instructions_per_second(double seconds) {
    uint8_t memory[16];
    zintu::put_le32(memory, 0x7E080100);  // MOVE SFBR + 1 TO SFBR
    zintu::put_le32(memory + 4, 0);
    zintu::put_le32(memory + 8, 0x800CFF00);  // JUMP 0 IF 0x00 AND MASK 0xFF
    zintu::put_le32(memory + 12, 0);
    uint8_t regs[64] = {};
    uint32_t dsp = 0;
    double rate = best_rate(seconds, [&] {
        for (uint32_t k = 0; k < slice; ++k) {
            uint32_t w1 = zintu::get_le32(memory + (dsp & 15)), w2 = zintu::get_le32(memory + (dsp & 15) + 4);
            dsp += 8;
            switch (w1 >> 30) {
            case 1: {  // register := register op data
                uint8_t& reg = regs[w1 >> 16 & 0x3F];
                uint8_t data = uint8_t(w1 >> 8);
                switch (w1 >> 24 & 7) {
                case 0: reg = data; break;
                case 2: reg |= data; break;
                case 4: reg &= data; break;
                case 6: reg = uint8_t(reg + data); break;
                default: reg ^= data; break;
                }
                break;
            }
            case 2: {  // JUMP on a data compare
                uint8_t mask = uint8_t(w1 >> 8);
                bool holds = !(w1 & (1u << 18)) || ((regs[8] ^ uint8_t(w1)) & ~mask) == 0;
                if (holds == bool(w1 & (1u << 19))) dsp = w2;
                break;
            }
            default: dsp = 0; break;
            }
        }
        asm volatile("" : : "r"(regs) : "memory");
        return double(slice);
    });
    if (regs[8] == 0 && dsp == 0xFFFFFFFF) std::fprintf(stderr, "unreachable\n");
    return rate;
}

} // namespace

int main(int argc, char** argv) {
    double seconds = argc > 1 ? std::atof(argv[1]) : 1.0;
    if (seconds <= 0) seconds = 1.0;
    double window = seconds / windows;

    {
        Machine m;
        // loop: MOVE SFBR + 1 TO SFBR; JUMP loop IF 0x00 AND MASK 0xFF (always true)
        put_words(m, script, {0x7E080100, 0, 0x800CFF00, script});
        double engine = instructions_per_second(m, window);
        double bare = bare_instructions_per_second(window);
        std::printf("engine loop: %.1f M instructions/s, bare loop: %.1f M instructions/s, ratio %.2f\n", engine / 1e6,
                    bare / 1e6, engine / bare);
        // The same loop counted for coverage (every fetch and the conditional jump).
        Machine counted;
        put_words(counted, script, {0x7E080100, 0, 0x800CFF00, script});
        counted.keep_coverage();
        double with_coverage = instructions_per_second(counted, window);
        double without = instructions_per_second(m, window);
        std::printf("coverage: engine ratio %.2f (%.1f M instructions/s counted, %.1f M without)\n",
                    with_coverage / without, with_coverage / 1e6, without / 1e6);
    }
    {
        Machine m;
        // loop: CALL sub; JUMP loop | sub: RETURN
        put_words(m, script, {0x88080000, sub, 0x80080000, script});
        put_words(m, sub, {0x90080000, 0});
        std::printf("engine call/return: %.1f M instructions/s\n", instructions_per_second(m, window) / 1e6);
    }
    {
        Machine m;
        // loop: MOVE MEMORY 64K from, to; JUMP loop
        put_words(m, script, {0xC0000000 | move_size, from, to, 0x80080000, script});
        uint8_t* ram = m.memory_block(0, Machine::ram_end);
        for (uint32_t k = 0; k < move_size; ++k) ram[from + k] = uint8_t(k * 13);
        start(m);
        // Two instructions a pass: the move and the jump.
        double move_rate = best_rate(window, [&] {
            uint64_t before = m.siop().engine().instructions();
            m.advance(slice);
            return double((m.siop().engine().instructions() - before) / 2) * move_size;
        });
        if (std::memcmp(ram + from, ram + to, move_size) != 0) {
            std::fprintf(stderr, "the memory move did not copy\n");
            return 1;
        }
        // memcpy between the same addresses of a buffer laid out like the PC's RAM, so
        // that both copies meet the same alignment and caches.
        std::vector<uint8_t> pc(Machine::ram_end, 1);
        double memcpy_rate = best_rate(window, [&] {
            for (int k = 0; k < 64; ++k) {
                std::memcpy(pc.data() + to, pc.data() + from, move_size);
                asm volatile("" : : "r"(pc.data()) : "memory");
            }
            return 64.0 * move_size;
        });
        std::printf("memory move: %.2f GB/s, memcpy %.2f GB/s, ratio %.2f\n", move_rate / 1e9, memcpy_rate / 1e9,
                    move_rate / memcpy_rate);
    }
    return 0;
}
