// The machine's history: the engine loop with the history on beside the same loop
// without it, a step back anywhere in a history of 10 million instructions, and the
// memory such a history holds. Goals: with the history at least half the speed without;
// every step back within 100 ms. Time is handed out as the debugger's poll hands it
// (10 000 passes, an ISTAT read between), so the history logs what it logs in use.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/history.h"
#include "sim/machine/machine.h"
#include "sim/machine/machine_history.h"

namespace {

using namespace zintu::sim;
using Clock = std::chrono::steady_clock;

constexpr uint32_t script = 0x20000, page_script = 0x21000;
constexpr uint32_t istat = 0xD800 * 16 + 0x7E00 + 0x21;
constexpr uint32_t poll_passes = 10'000, access_cost = 4;
constexpr uint64_t history_length = 10'000'000;

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

void put_words(zintu::Bus& bus, uint32_t at, std::initializer_list<uint32_t> words) {
    for (uint32_t w : words) {
        for (int k = 0; k < 4; ++k) bus.mem_write(at + k, uint8_t(w >> (8 * k)));
        at += 4;
    }
}

// The card may master the bus; the script at `address` starts.
void start(zintu::Bus& bus, Machine& m, uint32_t address) {
    bus.port_write(0xD6, 0xC1);
    bus.port_write(0xD4, 0x01);
    m.siop().write(0x34, 0x01);
    m.siop().set_reg32(0x2C, address);
    m.siop().write(0x3B, 0x04);
}

// One poll of the debugger: ISTAT read, then the passes between polls.
void poll(zintu::Bus& bus) {
    bus.mem_read(istat);
    bus.advance(access_cost);
    bus.advance(poll_passes);
}

// The loop (a register move and a jump back) polled through `bus` for `seconds`.
double polled_rate(zintu::Bus& bus, Machine& m, double seconds) {
    double best = 0;
    for (int window = 0; window < 5; ++window) {
        uint64_t before = m.siop().engine().instructions();
        auto t = Clock::now();
        while (seconds_since(t) < seconds / 5) poll(bus);
        best = std::max(best, double(m.siop().engine().instructions() - before) / seconds_since(t));
    }
    return best;
}

// A machine whose history holds 10 million instructions of the register loop, or of a
// loop of memory moves that change memory on every pass.
struct LongHistory {
    explicit LongHistory(bool writes_memory) : history(machine) {
        // loop: MOVE SFBR + 1 TO SFBR; JUMP loop IF 0x00 AND MASK 0xFF (always true)
        put_words(history, script, {0x7E080100, 0, 0x800CFF00, script});
        // loop: MOVE MEMORY 256 from 0x40000 to 0x50000; MOVE MEMORY 256 from 0x50001 to
        // 0x40000 (the bytes turn by one each pass); JUMP loop
        put_words(history, page_script,
                  {0xC0000100, 0x40000, 0x50000, 0xC0000100, 0x50001, 0x40000, 0x80080000, page_script});
        for (uint32_t k = 0; k < 256; ++k) history.mem_write(0x40000 + k, uint8_t(k));
        history.start_new();
        start(history, machine, writes_memory ? page_script : script);
        while (machine.siop().engine().instructions() < history_length) poll(history);
    }
    Machine machine;
    MachineHistory history;
};

} // namespace

int main() {
    {
        Machine bare;
        put_words(bare, script, {0x7E080100, 0, 0x800CFF00, script});
        start(bare, bare, script);
        double without = polled_rate(bare, bare, 1.0);

        Machine kept;
        MachineHistory history(kept);
        put_words(history, script, {0x7E080100, 0, 0x800CFF00, script});
        // The pages the debugger holds pointers into, compared before every slice: the
        // screen, the script image and the table area.
        history.memory_block(0xB8000, 4000);
        history.memory_block(0x20000, 0x10000);
        history.memory_block(0x30000, 0x400);
        history.start_new();
        start(history, kept, script);
        double with = polled_rate(history, kept, 1.0);
        std::printf("history: engine loop %.1f M instructions/s with history, %.1f M without, ratio %.2f (goal >= 0.50)\n",
                    with / 1e6, without / 1e6, with / without);
    }
    for (bool writes_memory : {false, true}) {
        const char* what = writes_memory ? "a loop of memory moves" : "a register loop";
        double worst_ms = 0;
        std::vector<uint64_t> backs = {1, 1'000, 999'999, 2'500'000, 5'000'000, 7'777'777, history_length - 1};
        std::size_t held = 0, states = 0;
        for (uint64_t back : backs) {
            LongHistory h(writes_memory);
            held = h.history.held_bytes();
            states = h.history.kept_states();
            auto t = Clock::now();
            zintu::BackResult result = h.history.back_instructions(back);
            double ms = seconds_since(t) * 1e3;
            if (result != zintu::BackResult::done) {
                std::fprintf(stderr, "bench_history: no step back of %llu\n", (unsigned long long)back);
                return 1;
            }
            worst_ms = std::max(worst_ms, ms);
            std::printf("history: step back of %llu instructions in %s: %.1f ms (%llu re-run)\n",
                        (unsigned long long)back, what, ms, (unsigned long long)h.history.last_rerun());
        }
        std::printf("history: worst step back in 10 M instructions of %s: %.1f ms (goal <= 100 ms)\n", what, worst_ms);
        std::printf("history: 10 M instructions of %s hold %.1f MiB in %zu kept states\n", what,
                    double(held) / (1 << 20), states);
    }
    return 0;
}
