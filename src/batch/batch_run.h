#pragma once
// Running a listing in batch: loaded as the debugger loads it (with the chip reset
// from zt00.rst), started at its first instruction or at a label, run until the chip
// stops, and the stop reported in the debugger's words, then every register. The exit
// status tells how the run ended.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

namespace zintu {

namespace batch_status {
constexpr int success = 0;
constexpr int other_stop = 1;     // a stop other than the expected one
constexpr int usage = 2;
constexpr int cannot_load = 3;    // a listing or register file that cannot be loaded
constexpr int limit_reached = 124;
} // namespace batch_status

struct BatchOptions {
    std::string listing;
    std::string start_label;     // empty: the script's first instruction
    std::string registers_file;  // applied after the load's reset, before the start
    std::string bus_file;        // bus description (its [[host]] rules too); empty: ZINTU_BUS or one disk
    std::optional<uint32_t> expect_int;
    uint64_t max_instructions = 10'000'000;
    uint64_t max_units = 60'000'000;  // simulated time without a stop: a minute
};

// The chip's count of instructions executed so far; it only grows.
using InstructionCounter = std::function<uint64_t()>;

// Runs on the installed bus and console (a console that answers every key wait), from a
// fresh program state. The report goes to `out`, problems to `err`.
int run_batch(const BatchOptions& options, const InstructionCounter& instructions, std::FILE* out, std::FILE* err);

} // namespace zintu
