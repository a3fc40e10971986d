#pragma once
// Running a listing in batch: loaded as the debugger loads it (with the chip reset
// from zt00.rst), started at its first instruction or at a label, run until the chip
// stops, and the stop reported in the debugger's words, then every register. The exit
// status tells how the run ended.
#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "batch/host_rules.h"
#include "batch/last_write.h"
#include "batch/memory_checks.h"
#include "chip/register_table.h"
#include "debug/stop_report.h"

namespace zintu {

namespace batch_status {
constexpr int success = 0;
constexpr int other_stop = 1;     // a stop other than the expected one, or memory that differs
constexpr int usage = 2;
constexpr int cannot_load = 3;    // a listing or register file that cannot be loaded
constexpr int cannot_report = 4;  // the report (or the JUnit file) cannot be written
constexpr int host_failed = 5;    // the host program failed: a Lua error, a runaway handler, its memory bound
constexpr int limit_reached = 124;
} // namespace batch_status

struct BatchOptions {
    std::string listing;
    std::string start_label;     // empty: the script's first instruction
    std::string registers_file;  // applied after the load's reset, before the start
    std::string bus_file;        // bus description (its [[host]] rules too); empty: ZINTU_BUS or one disk
    std::optional<uint32_t> expect_int;
    bool expect_end = false;     // running off the script's end is the stop expected
    uint64_t max_instructions = 10'000'000;
    uint64_t max_units = 60'000'000;  // simulated time without a stop: a minute
    std::vector<MemoryDump> dumps;             // shown after the stop
    std::vector<ExpectedBytes> expect_bytes;  // checked after the stop
    std::vector<HostRule> host_rules;  // what the host does at the stops; none: the first stop ends the run
    std::string host_program;          // a Lua host program (host/lua_host.h), in place of the rules
    uint64_t back = 0;           // also report the machine this many instructions before the end
    std::string last_write;      // also report who last wrote the byte at this ADDR by the end; empty: no
    bool coverage = false;       // count what runs, for an lcov tracefile (--coverage)
    // Told of each host rule applied, for the chip's trace (none: nobody listens).
    std::function<void(const std::string&)> trace_note;
};

enum class RunEnd { not_run, stopped, instruction_limit, time_limit };

// A run as the reports show it: the text one, the JSON one, a suite's summary line.
struct BatchResult {
    int status = batch_status::cannot_load;
    RunEnd end = RunEnd::not_run;
    std::vector<std::string> problems;  // why the script did not run, one line each
    std::vector<std::string> messages;  // the stop analysis' lines, in order
    // The run core's report of the stop, settled as a batch run settles it (DSP put back
    // only onto END OF SCRIPTS): its causes (`interrupt_alone()`, END OF SCRIPTS), the
    // status registers, the line that raised it, DSP and its line.
    StopReport stop;
    uint64_t instructions = 0;          // what the chip executed from the start
    std::array<uint32_t, register_count> registers{};
    struct Dump {
        std::string address;
        uint32_t physical = 0;
        std::vector<uint8_t> bytes;
    };
    std::vector<Dump> dumps;
    std::vector<std::string> host_stops;  // each stop a host rule took, with the rule, in order
    // The machine `back` instructions before the end (--back): the registers, DSP's line
    // and the bus phase as they were; `kept` false when the history reaches less far.
    struct Earlier {
        uint64_t back = 0;
        bool kept = false;
        std::array<uint32_t, register_count> registers{};
        uint32_t dsp = 0;
        uint16_t dsp_line = 0;
        std::string phase;
    };
    std::optional<Earlier> earlier;
    std::optional<LastWriteReport> last_write;  // --last-write
    std::vector<std::string> failures;  // why the stop is not the one expected, one line each
    std::string summary;                // the run in one line
};

// The chip's count of instructions executed so far; it only grows.
using InstructionCounter = std::function<uint64_t()>;
// The run's hold on the chip's count (zintu-run's machine): `set` lets the chip fetch
// at most that many more instructions (~0: no limit again), `reached` is true once it
// has executed every one of them and stands before the next fetch. So the last
// instruction is done whole, and one that stops the chip stops it as ever. Without
// them the chip is aborted once the count is reached, wherever it stands.
struct InstructionLimit {
    std::function<void(uint64_t)> set;
    std::function<bool()> reached;
};

// Runs on the installed bus and console (a console that answers every key wait), from a
// fresh program state. Problems that stop the run before it starts (messages beginning
// "zintu-run: ") go to `err` as they happen; the result holds everything else.
BatchResult run_batch(const BatchOptions& options, const InstructionCounter& instructions,
                      const InstructionLimit& limit, std::FILE* err);

// A listing line's text without its comment and the blanks around it.
std::string instruction_text(uint16_t line);

// The text report, as the debugger's stop analysis says it, then the registers, the
// dumps and what differs. False when it could not be written.
bool print_text_report(const BatchResult& result, std::FILE* out);

} // namespace zintu
