// Who wrote this byte, through the machine's history: a byte written once, then 5
// million instructions of a loop that moves memory in other pages, then the question.
// Goal: the machine back at the write within 200 ms. A second figure asks the same with
// the loop writing the byte's own page, so every stretch of the history is replayed.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/history.h"
#include "sim/machine/machine.h"
#include "sim/machine/machine_history.h"

namespace {

using namespace zintu::sim;
using Clock = std::chrono::steady_clock;

constexpr uint32_t script = 0x20000, loop = 0x2000C;  // the loop right after the 12-byte move
constexpr uint32_t asked = 0x61000;  // the byte asked about
constexpr uint32_t card = 0xD800 * 16 + 0x7E00;  // the card's register block
constexpr uint32_t istat = card + 0x21;
constexpr uint32_t poll_passes = 10'000, access_cost = 4;
constexpr uint64_t back = 5'000'000;

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

void put_words(zintu::Bus& bus, uint32_t at, std::initializer_list<uint32_t> words) {
    for (uint32_t w : words) {
        for (int k = 0; k < 4; ++k) bus.mem_write(at + k, uint8_t(w >> (8 * k)));
        at += 4;
    }
}

// MOVE MEMORY 1 into the byte, then for ever: two memory moves of 256 bytes that turn
// the bytes at `moved` by one each pass, and a jump back.
struct WrittenLongAgo {
    explicit WrittenLongAgo(uint32_t moved) : history(machine) {
        put_words(history, script, {0xC0000001, 0x40000, asked});
        put_words(history, loop, {0xC0000100, moved, moved + 0x800, 0xC0000100, moved + 0x801, moved, 0x80080000, loop});
        history.mem_write(0x40000, 0x5A);
        history.start_new();
        history.port_write(0xD6, 0xC1);
        history.port_write(0xD4, 0x01);
        // Through the history, as the debugger starts the chip: manual start, DSP, DCNTL's start bit.
        history.mem_write(card + 0x34, 0x01);
        for (uint32_t k = 0; k < 4; ++k) history.mem_write(card + 0x2C + k, uint8_t(script >> (8 * k)));
        history.mem_write(card + 0x3B, 0x04);
        while (machine.siop().engine().instructions() < back + 1) {
            if (!machine.siop().running()) {
                std::fprintf(stderr, "bench_who_wrote: the chip stopped before the run was long enough\n");
                std::exit(1);
            }
            history.mem_read(istat);
            history.advance(access_cost);
            history.advance(poll_passes);
        }
        history.mem_write(istat, 0x80);  // abort: the chip stands still, as in the debugger
        history.mem_write(istat, 0x00);
        history.advance(access_cost);
    }
    Machine machine;
    MachineHistory history;
};

double who_wrote_ms(uint32_t moved, uint64_t& landed) {
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
        WrittenLongAgo w(moved);
        auto t = Clock::now();
        zintu::ByteWriteAnswer answer = w.history.back_to_last_write(asked);
        best = std::min(best, seconds_since(t) * 1e3);
        if (answer.result != zintu::ByteWriteAnswer::Result::found) return -1;
        landed = w.history.instructions();
    }
    return best;
}

} // namespace

int main() {
    uint64_t landed = 0;
    double ms = who_wrote_ms(0x50000, landed);
    if (ms < 0) {
        std::fprintf(stderr, "bench_who_wrote: the write was not found\n");
        return 1;
    }
    std::printf("who wrote: %.1f ms (a byte written %llu instructions back, back at instruction %llu; goal <= 200 ms)\n",
                ms, static_cast<unsigned long long>(back), static_cast<unsigned long long>(landed));
    double same_page = who_wrote_ms((asked & ~0xFFFu) + 0x100, landed);
    std::printf("who wrote: %.1f ms with the loop writing the byte's own page (every stretch replayed)\n", same_page);
    return 0;
}
