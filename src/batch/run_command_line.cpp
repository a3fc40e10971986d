/*
 * Turns the arguments into a RunCommand in two stages. CLI11 first stores plain texts, some
 * straight into the command and the rest into TypedOptions; convert then turns the latter into
 * numbers, rules and checks. parse_run_command drives both and stops at the first fault, writing
 * one message into problem and returning false, with the command perhaps partly filled. An empty
 * text stands for an option not given in most of this code, so values_given has to run before
 * convert. The help text is kept by hand beside the declarations.
 */
#include "batch/run_command_line.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdlib>
#include <optional>

namespace zintu {

namespace {

// A whole number as the options take them: decimal, 0x hexadecimal or 0 octal.
std::optional<uint64_t> whole_number(const std::string& text, uint64_t largest) {
    // strtoull would itself skip leading blanks and take a sign, turning "-1" into the largest
    // value; asking for a digit first refuses both.
    if (text.empty() || text[0] < '0' || text[0] > '9') return std::nullopt;
    char* end = nullptr;
    // strtoull sets errno on overflow but does not clear it on success, so an older error would
    // otherwise refuse a good number.
    errno = 0;
    // Base 0 reads the prefix: "16", "0x10" and "020" all give 16.
    unsigned long long value = std::strtoull(text.c_str(), &end, 0);
    // A number must use up the whole text: "12k" stops at the k, and "08" stops at the 8, which is
    // no octal digit.
    if (errno != 0 || *end != '\0' || value > largest) return std::nullopt;
    return value;
}

// The options' texts as typed; each is checked and converted after the parse, so that
// a bad one is named in the tool's own words.
struct TypedOptions {
    // Single values: the last one typed is kept, and convert skips those that are empty.
    std::string expect_int, max_instructions, jobs, report, back, sweep_kinds, shard, last_write;
    std::vector<std::string> dumps, expect_bytes, on_int, buses;
};

// CLI11 keeps references to the fields bound here and fills them during the parse, so command and
// typed must outlive app.parse. Texts that need no conversion are bound to the command itself, the
// others to typed.
void declare_options(CLI::App& app, RunCommand& command, TypedOptions& typed) {
    BatchOptions& run = command.run;
    // CLI11 refuses a repeated single-value option by default. With TakeLast, "--start A --start
    // B" starts at B.
    auto last_wins = [](CLI::Option* option) { option->multi_option_policy(CLI::MultiOptionPolicy::TakeLast); };
    app.add_flag("-h,--help", command.help);
    app.add_flag("--version", command.version);
    last_wins(app.add_option("--start", run.start_label));
    last_wins(app.add_option("--registers", run.registers_file));
    // An option bound to a vector goes on taking the arguments after its first value unless told
    // not to. With one value for each occurrence, the listing in "--bus a.toml x.lis" stays a
    // listing. The vector also lets parse_run_command see how often the option was given.
    app.add_option("--bus", typed.buses)->allow_extra_args(false);  // one a run: twice is refused
    last_wins(app.add_option("--host", run.host_program));
    last_wins(app.add_option("--expect-int", typed.expect_int));
    last_wins(app.add_option("--max-instructions", typed.max_instructions));
    last_wins(app.add_option("--back", typed.back));
    last_wins(app.add_option("--last-write", typed.last_write));
    app.add_option("--dump", typed.dumps)->allow_extra_args(false);
    app.add_option("--expect-bytes", typed.expect_bytes)->allow_extra_args(false);
    app.add_option("--on-int", typed.on_int)->allow_extra_args(false);
    last_wins(app.add_option("--report", typed.report));
    last_wins(app.add_option("--junit", command.junit_file));
    last_wins(app.add_option("--coverage", command.coverage_file));
    last_wins(app.add_option("--vcd", command.vcd_file));
    last_wins(app.add_option("-j,--jobs", typed.jobs));
    app.add_flag("--sweep", command.sweep);
    last_wins(app.add_option("--sweep-kinds", typed.sweep_kinds));
    last_wins(app.add_option("--shard", typed.shard));
    // Without a dash in its name this is a positional: it collects the arguments that belong to no
    // option, in the order typed.
    app.add_option("listings", command.inputs);
}

// The result is false whatever the arguments, so that a caller can write the message and fail in
// one return statement. For --back 0 the message reads: --back: '0' is not a count of at least 1.
bool named(const std::string& option, const std::string& value, const std::string& why, std::string& problem) {
    problem = option + ": '" + value + "' " + why;
    return false;
}

// The sweep's own options, which mean nothing without --sweep.
bool convert_sweep(const TypedOptions& typed, RunCommand& command, std::string& problem) {
    std::string why;
    // The values are checked before the need for --sweep, so a misspelt kind is reported as such
    // even when --sweep is missing too.
    if (!typed.sweep_kinds.empty() && !parse_fault_kinds(typed.sweep_kinds, command.sweep_kinds, why))
        return named("--sweep-kinds", typed.sweep_kinds, why, problem);
    if (!typed.shard.empty()) {
        Shard shard;
        if (!parse_shard(typed.shard, shard, why)) return named("--shard", typed.shard, why, problem);
        // Set only when the option was given: run_sweep_command turns to the environment when it
        // finds no shard here.
        command.shard = shard;
    }
    if (!command.sweep && (!typed.sweep_kinds.empty() || !typed.shard.empty())) {
        // When both options were given without --sweep, the message names --shard.
        problem = std::string(typed.shard.empty() ? "--sweep-kinds" : "--shard") + " goes with --sweep only";
        return false;
    }
    return true;
}

// Converts the typed texts in a fixed order and stops at the first bad one. Fields set before that
// keep their new values, so the command is of no use after false. The lists are appended to, not
// replaced, in the order typed.
bool convert(const TypedOptions& typed, RunCommand& command, std::string& problem) {
    BatchOptions& run = command.run;
    if (!typed.expect_int.empty()) {
        // The limit makes the cast below lossless: 0x100000000 is refused here, where the cast
        // alone would turn it into vector 0.
        std::optional<uint64_t> n = whole_number(typed.expect_int, 0xFFFFFFFFull);
        if (!n) return named("--expect-int", typed.expect_int, "is not a vector from 0 to 0xFFFFFFFF", problem);
        run.expect_int = uint32_t(*n);
    }
    if (!typed.max_instructions.empty()) {
        // The limit is the largest 64-bit value, so only overflow, zero or a malformed text is
        // refused.
        std::optional<uint64_t> n = whole_number(typed.max_instructions, ~0ull);
        if (!n || *n == 0)
            return named("--max-instructions", typed.max_instructions, "is not a count of at least 1", problem);
        run.max_instructions = *n;
    }
    if (!typed.back.empty()) {
        std::optional<uint64_t> n = whole_number(typed.back, ~0ull);
        // Zero is no valid count here; sweep_refusal relies on that, taking any value other than 0
        // to mean that --back was given.
        if (!n || *n == 0) return named("--back", typed.back, "is not a count of at least 1", problem);
        run.back = *n;
    }
    if (!typed.last_write.empty()) run.last_write = typed.last_write;  // ADDR, resolved once the listing is loaded
    if (!typed.jobs.empty()) {
        // A typed 0 is refused because jobs == 0 already means one per core. The upper limit keeps
        // the value well within unsigned.
        std::optional<uint64_t> n = whole_number(typed.jobs, 4096);
        if (!n || *n == 0) return named("-j", typed.jobs, "is not a number of jobs from 1 to 4096", problem);
        command.jobs = unsigned(*n);
    }
    if (!typed.report.empty()) {
        // "text" changes nothing, as it is the format a RunCommand starts with; any other word,
        // including "JSON" in capitals, is refused.
        if (typed.report == "json") command.report = ReportFormat::json;
        else if (typed.report != "text") return named("--report", typed.report, "is not 'text' or 'json'", problem);
    }
    // The sweep's options are converted before the repeatable ones, so their faults are reported
    // first.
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
        // Cuts the reason after its first ": ", because named puts the option and the typed text
        // in front itself.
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
    // Holds references, not copies: the strings belong to command and typed, which outlive the
    // loop.
    struct Given {
        const char* option;
        const std::string& value;
    };
    // The parser's count tells an option given as "" from one not given, since both leave the
    // string empty and convert would skip both alike. The count belongs to the option, not to the
    // spelling, so -j is found under --jobs as well. The --bus entry reads run.bus_file, which
    // parse_run_command has to fill from typed.buses first.
    for (const Given& o : {Given{"--start", command.run.start_label}, Given{"--registers", command.run.registers_file},
                           Given{"--bus", command.run.bus_file}, Given{"--host", command.run.host_program},
                           Given{"--junit", command.junit_file}, Given{"--coverage", command.coverage_file},
                           Given{"--vcd", command.vcd_file}, Given{"--expect-int", typed.expect_int},
                           Given{"--max-instructions", typed.max_instructions}, Given{"--jobs", typed.jobs},
                           Given{"--report", typed.report}, Given{"--sweep-kinds", typed.sweep_kinds},
                           Given{"--shard", typed.shard},
                           Given{"--last-write", typed.last_write}})
        if (app.count(o.option) > 0 && o.value.empty()) {
            problem = std::string(o.option) + ": an empty value";
            return false;
        }
    return true;
}

// The parser's own complaints, in the program's words: the option named first.
std::string parse_problem(const CLI::ParseError& error) {
    std::string what = error.what();
    size_t colon = what.find(':');
    // rfind with position 0 looks at the start only, so this asks whether the message begins with
    // a dash; the colon then marks where the option's name ends.
    bool names_an_option = what.rfind("-", 0) == 0 && colon != std::string::npos;
    // The cast gives null for every other kind of error. It works because the caller catches the
    // error by reference, which keeps its real type. A --start at the end of the line gives
    // "--start needs a value after it".
    if (names_an_option && dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr)
        return what.substr(0, colon) + " needs a value after it";
    // Skips the blanks after the colon and puts exactly one back.
    if (names_an_option) return what.substr(0, colon) + ": " + what.substr(what.find_first_not_of(' ', colon + 1));
    return "cannot read the command line: " + what;
}

} // namespace

// True with help or version set means only that the parse itself succeeded: inputs may be empty
// and the option texts are unchecked, so a caller must look at those two flags first. Otherwise
// true means at least one listing name, none of them empty, and every given option converted.
bool parse_run_command(int argc, const char* const* argv, RunCommand& command, std::string& problem) {
    CLI::App app;
    // Removes the help flag CLI11 adds by itself, which would end the parse with an exception. It
    // must come before declare_options, which declares -h and --help as an ordinary flag.
    app.set_help_flag();
    app.allow_extras();  // an unknown option is named below, in the program's words
    TypedOptions typed;
    declare_options(app, command, typed);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        problem = parse_problem(error);
        return false;
    }
    // Comes before the remaining checks, so that --help is answered without a listing and even
    // beside an unknown option.
    if (command.help || command.version) return true;
    // No option sets this flag directly; it follows from a coverage file having been named.
    command.run.coverage = !command.coverage_file.empty();
    // Holds what the parser could place nowhere. Only the first is named: --frob gives "unknown
    // option --frob".
    if (std::vector<std::string> extras = app.remaining(); !extras.empty()) {
        const std::string& extra = extras.front();
        problem = extra.rfind("-", 0) == 0 ? "unknown option " + extra : "an argument it does not take: " + extra;
        return false;
    }
    if (typed.buses.size() > 1) {
        problem = "--bus is given twice (one bus description a run)";
        return false;
    }
    // Has to precede values_given, which looks for an empty --bus value in this field.
    if (!typed.buses.empty()) command.run.bus_file = typed.buses.front();
    // The order matters: convert takes an empty text as not given, so the empty values must have
    // been refused by then.
    if (!values_given(app, command, typed, problem) || !convert(typed, command, problem)) return false;
    // Checked after the options, so a bad option is reported even when the listing is missing as
    // well.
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

// The pieces join into one printf format, so a percent sign in the text would have to be doubled.
// Nothing ties the text to declare_options or to the defaults it quotes; a change to an option
// must be repeated here.
void print_run_help(std::FILE* to) {
    std::fprintf(to,
                 "usage: zintu-run LISTING... [--start LABEL] [--registers FILE] [--expect-int N]\n"
                 "                 [--max-instructions N] [--bus FILE] [--host FILE.lua] [--on-int V=ACTION]\n"
                 "                 [--dump ADDR,LEN] [--expect-bytes ADDR=HEX] [--report text|json]\n"
                 "                 [--junit FILE] [-j N] [--vcd FILE] [--back N] [--coverage FILE]\n"
                 "                 [--last-write ADDR]\n"
                 "       zintu-run LISTING --bus FILE --sweep [--sweep-kinds KIND,...] [--shard K/N] [options]\n"
                 "Loads each listing as Zintu does (the chip reset from zt00.rst), runs it from its first\n"
                 "instruction (or LABEL) until the chip stops, and reports the stop and the registers. A folder\n"
                 "stands for the listings (*.LIS) in it; several listings run in parallel, each reported in one\n"
                 "line, then 'N passed, N failed'. A script's own '; expect: int N', '; expect: end' and\n"
                 "'; expect: bytes ADDR=HEX' comment lines say what it must do.\n"
                 "  --start LABEL         start at the label instead of the script's first instruction\n"
                 "  --registers FILE      apply a register file before the start\n"
                 "  --expect-int N        succeed only on an interrupt instruction with vector N\n"
                 "  --max-instructions N  stop the chip once it has executed N instructions (default 10000000)\n"
                 "  --back N              also report the machine N instructions before the end: the\n"
                 "                        registers, DSP's line and the bus phase\n"
                 "  --last-write ADDR     also report who last wrote the byte at ADDR by the end: the\n"
                 "                        line, the instruction count, the old and the new byte\n"
                 "  --bus FILE            the SCSI bus and its targets from a bus description (TOML),\n"
                 "                        and the host rules of its [[host]] tables (or its [host] program)\n"
                 "  --host FILE.lua       a host program in Lua answers the stops (see zintu-run(1))\n"
                 "  --on-int V=ACTION     at an interrupt with vector V: resume:LABEL, resume:dsp,\n"
                 "                        resume:dsp+8, end:success or end:failure (may repeat; before\n"
                 "                        the file's rules)\n"
                 "  --dump ADDR,LEN       print LEN bytes of memory after the stop (may repeat)\n"
                 "  --expect-bytes ADDR=HEX  fail unless memory holds these bytes after the stop (may repeat)\n"
                 "                        ADDR: seg:off, a physical address, or a label of the listing\n"
                 "  --report json         print the report as one JSON object\n"
                 "  --junit FILE          write a JUnit XML report, one testcase per script\n"
                 "  --coverage FILE       write the lines and branches the scripts took as an lcov\n"
                 "                        tracefile (for genhtml); the report's last line counts them\n"
                 "  -j N, --jobs N        scripts run at once (default: one per core)\n"
                 "  --vcd FILE            write the SCSI bus's waveform to FILE (a Value Change Dump; one\n"
                 "                        listing only)\n"
                 "  --sweep               run the script fault-free, then once for each fault kind at each\n"
                 "                        point of its bus events; a table of how each run ended:\n"
                 "                        recovered, failed cleanly, hung, data differs\n"
                 "  --sweep-kinds KINDS   only these: busy, no-answer, parity, disconnect, bus-reset,\n"
                 "                        medium-error, write-protect (comma-separated)\n"
                 "  --shard K/N           only shard K of N of the sweep (else TEST_SHARD_INDEX and\n"
                 "                        TEST_TOTAL_SHARDS when set)\n"
                 "  -h, --help            print this text and end\n"
                 "  --version             print the version and end\n"
                 "Exit status: 0 the expected stop (an interrupt instruction), 1 another stop, 2 usage,\n"
                 "3 a listing or register file that cannot be loaded (or a host that cannot be used), 4 a\n"
                 "report or waveform that cannot be written, 5 the host program failed, 124 the instruction\n"
                 "or time limit. Several scripts: 0 when every one passed, else 1. A sweep: 0 when every run\n"
                 "recovered or failed cleanly, else 1. ZINTU_DISK_IMAGE,\n"
                 "ZINTU_TRACE, ZINTU_BUS and ZINTU_VCD work as in zintu; a bad bus file is status 3.\n");
}

} // namespace zintu
