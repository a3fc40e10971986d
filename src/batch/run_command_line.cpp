#include "batch/run_command_line.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdlib>
#include <optional>

namespace zintu {

namespace {

// A whole number as the options take them: decimal, 0x hexadecimal or 0 octal.
std::optional<uint64_t> whole_number(const std::string& text, uint64_t largest) {
    if (text.empty() || text[0] < '0' || text[0] > '9') return std::nullopt;
    char* end = nullptr;
    errno = 0;
    unsigned long long value = std::strtoull(text.c_str(), &end, 0);
    if (errno != 0 || *end != '\0' || value > largest) return std::nullopt;
    return value;
}

// The options' texts as typed; each is checked and converted after the parse, so that
// a bad one is named in the tool's own words.
struct TypedOptions {
    std::string expect_int, max_instructions, jobs, report, back, sweep_kinds, shard;
    std::vector<std::string> dumps, expect_bytes, on_int;
};

void declare_options(CLI::App& app, RunCommand& command, TypedOptions& typed) {
    BatchOptions& run = command.run;
    auto last_wins = [](CLI::Option* option) { option->multi_option_policy(CLI::MultiOptionPolicy::TakeLast); };
    app.add_flag("-h,--help", command.help);
    app.add_flag("--version", command.version);
    last_wins(app.add_option("--start", run.start_label));
    last_wins(app.add_option("--registers", run.registers_file));
    last_wins(app.add_option("--bus", run.bus_file));
    last_wins(app.add_option("--expect-int", typed.expect_int));
    last_wins(app.add_option("--max-instructions", typed.max_instructions));
    last_wins(app.add_option("--back", typed.back));
    app.add_option("--dump", typed.dumps)->allow_extra_args(false);
    app.add_option("--expect-bytes", typed.expect_bytes)->allow_extra_args(false);
    app.add_option("--on-int", typed.on_int)->allow_extra_args(false);
    last_wins(app.add_option("--report", typed.report));
    last_wins(app.add_option("--junit", command.junit_file));
    last_wins(app.add_option("--vcd", command.vcd_file));
    last_wins(app.add_option("-j,--jobs", typed.jobs));
    app.add_flag("--sweep", command.sweep);
    last_wins(app.add_option("--sweep-kinds", typed.sweep_kinds));
    last_wins(app.add_option("--shard", typed.shard));
    app.add_option("listings", command.inputs);
}

bool named(const std::string& option, const std::string& value, const std::string& why, std::string& problem) {
    problem = option + ": '" + value + "' " + why;
    return false;
}

// The sweep's own options, which mean nothing without --sweep.
bool convert_sweep(const TypedOptions& typed, RunCommand& command, std::string& problem) {
    std::string why;
    if (!typed.sweep_kinds.empty() && !parse_fault_kinds(typed.sweep_kinds, command.sweep_kinds, why))
        return named("--sweep-kinds", typed.sweep_kinds, why, problem);
    if (!typed.shard.empty()) {
        Shard shard;
        if (!parse_shard(typed.shard, shard, why)) return named("--shard", typed.shard, why, problem);
        command.shard = shard;
    }
    if (!command.sweep && (!typed.sweep_kinds.empty() || !typed.shard.empty())) {
        problem = std::string(typed.shard.empty() ? "--sweep-kinds" : "--shard") + " goes with --sweep only";
        return false;
    }
    return true;
}

bool convert(const TypedOptions& typed, RunCommand& command, std::string& problem) {
    BatchOptions& run = command.run;
    if (!typed.expect_int.empty()) {
        std::optional<uint64_t> n = whole_number(typed.expect_int, 0xFFFFFFFFull);
        if (!n) return named("--expect-int", typed.expect_int, "is not a vector from 0 to 0xFFFFFFFF", problem);
        run.expect_int = uint32_t(*n);
    }
    if (!typed.max_instructions.empty()) {
        std::optional<uint64_t> n = whole_number(typed.max_instructions, ~0ull);
        if (!n || *n == 0)
            return named("--max-instructions", typed.max_instructions, "is not a count of at least 1", problem);
        run.max_instructions = *n;
    }
    if (!typed.back.empty()) {
        std::optional<uint64_t> n = whole_number(typed.back, ~0ull);
        if (!n || *n == 0) return named("--back", typed.back, "is not a count of at least 1", problem);
        run.back = *n;
    }
    if (!typed.jobs.empty()) {
        std::optional<uint64_t> n = whole_number(typed.jobs, 4096);
        if (!n || *n == 0) return named("-j", typed.jobs, "is not a number of jobs from 1 to 4096", problem);
        command.jobs = unsigned(*n);
    }
    if (!typed.report.empty()) {
        if (typed.report == "json") command.report = ReportFormat::json;
        else if (typed.report != "text") return named("--report", typed.report, "is not 'text' or 'json'", problem);
    }
    if (!convert_sweep(typed, command, problem)) return false;
    for (const std::string& text : typed.dumps) {
        MemoryDump dump;
        std::string why;
        if (!parse_memory_dump(text, dump, why)) return named("--dump", text, why, problem);
        run.dumps.push_back(dump);
    }
    for (const std::string& text : typed.on_int) {
        std::string why;
        std::optional<HostRule> rule = parse_on_int_flag(text, why);
        if (!rule) return named("--on-int", text, why.substr(why.find(": ") + 2), problem);
        run.host_rules.push_back(*rule);
    }
    for (const std::string& text : typed.expect_bytes) {
        ExpectedBytes expected;
        std::string why;
        if (!parse_expected_bytes(text, expected, why)) return named("--expect-bytes", text, why, problem);
        run.expect_bytes.push_back(expected);
    }
    return true;
}

// An option given with an empty text names nothing.
bool values_given(const CLI::App& app, const RunCommand& command, const TypedOptions& typed, std::string& problem) {
    struct Given {
        const char* option;
        const std::string& value;
    };
    for (const Given& o : {Given{"--start", command.run.start_label}, Given{"--registers", command.run.registers_file},
                           Given{"--bus", command.run.bus_file}, Given{"--junit", command.junit_file},
                           Given{"--vcd", command.vcd_file}, Given{"--expect-int", typed.expect_int},
                           Given{"--max-instructions", typed.max_instructions}, Given{"--jobs", typed.jobs},
                           Given{"--report", typed.report}, Given{"--sweep-kinds", typed.sweep_kinds},
                           Given{"--shard", typed.shard}})
        if (app.count(o.option) > 0 && o.value.empty()) {
            problem = std::string(o.option) + ": an empty value";
            return false;
        }
    return true;
}

} // namespace

bool parse_run_command(int argc, const char* const* argv, RunCommand& command, std::string& problem) {
    CLI::App app;
    app.set_help_flag();
    TypedOptions typed;
    declare_options(app, command, typed);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        problem = error.what();
        return false;
    }
    if (command.help || command.version) return true;
    if (!values_given(app, command, typed, problem) || !convert(typed, command, problem)) return false;
    if (command.inputs.empty()) {
        problem = "no listing to run";
        return false;
    }
    for (const std::string& input : command.inputs)
        if (input.empty()) {
            problem = "an empty name where a listing is expected";
            return false;
        }
    return true;
}

void print_run_usage(std::FILE* to) {
    std::fprintf(to,
                 "usage: zintu-run LISTING... [--start LABEL] [--registers FILE] [--expect-int N]\n"
                 "                 [--max-instructions N] [--bus FILE] [--on-int V=ACTION] [--dump ADDR,LEN]\n"
                 "                 [--expect-bytes ADDR=HEX] [--report text|json] [--junit FILE] [-j N]\n"
                 "                 [--vcd FILE] [--back N]\n"
                 "Loads each listing as Zintu does (the chip reset from zt00.rst), runs it from its first\n"
                 "instruction (or LABEL) until the chip stops, and reports the stop and the registers. A folder\n"
                 "stands for the listings (*.LIS) in it; several listings run in parallel, each reported in one\n"
                 "line, then 'N passed, N failed'. A script's own '; expect: int N', '; expect: end' and\n"
                 "'; expect: bytes ADDR=HEX' comment lines say what it must do.\n"
                 "  --registers FILE      apply a register file before the start\n"
                 "  --expect-int N        succeed only on an interrupt instruction with vector N\n"
                 "  --max-instructions N  abort the chip after N instructions (default 10000000)\n"
                 "  --back N              also report the machine N instructions before the end: the\n"
                 "                        registers, DSP's line and the bus phase\n"
                 "  --bus FILE            the SCSI bus and its targets from a bus description (TOML),\n"
                 "                        and the host rules of its [[host]] tables\n"
                 "  --on-int V=ACTION     at an interrupt with vector V: resume:LABEL, resume:dsp,\n"
                 "                        resume:dsp+8, end:success or end:failure (may repeat; before\n"
                 "                        the file's rules)\n"
                 "  --dump ADDR,LEN       print LEN bytes of memory after the stop (may repeat)\n"
                 "  --expect-bytes ADDR=HEX  fail unless memory holds these bytes after the stop (may repeat)\n"
                 "                        ADDR: seg:off, a physical address, or a label of the listing\n"
                 "  --report json         print the report as one JSON object\n"
                 "  --junit FILE          write a JUnit XML report, one testcase per script\n"
                 "  -j N                  scripts run at once (default: one per core)\n"
                 "  --vcd FILE            write the SCSI bus's waveform to FILE (a Value Change Dump; one\n"
                 "                        listing only)\n"
                 "  --version             print the version\n"
                 "Exit status: 0 the expected stop (an interrupt instruction), 1 another stop, 2 usage,\n"
                 "3 a listing or register file that cannot be loaded, 4 a report that cannot be written,\n"
                 "124 the instruction or time limit. Several scripts: 0 when every one passed, else 1.\n"
                 "ZINTU_DISK_IMAGE, ZINTU_TRACE, ZINTU_BUS and ZINTU_VCD work as in zintu; a bad bus file is\n"
                 "status 3.\n");
}

} // namespace zintu
