// zintu-run LISTING [options]: runs a listing on the simulated machine, as the debugger
// would load and run it, and answers with an exit status.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "app/program.h"
#include "batch/batch_run.h"
#include "batch/headless_console.h"
#include "build_info.h"
#include "platform/bus.h"
#include "platform/console.h"
#include "sim/machine.h"

namespace {

void usage(std::FILE* to) {
    std::fprintf(to,
                 "usage: zintu-run LISTING [--start LABEL] [--registers FILE] [--expect-int N]\n"
                 "                 [--max-instructions N] [--bus FILE] [--vcd FILE]\n"
                 "Loads the listing as Zintu does (the chip reset from zt00.rst in the current folder),\n"
                 "runs it from its first instruction (or LABEL) until the chip stops, and reports the stop\n"
                 "and the registers.\n"
                 "  --registers FILE      apply a register file before the start\n"
                 "  --expect-int N        succeed only on an interrupt instruction with vector N\n"
                 "  --max-instructions N  stop the run after N instructions (default 10000000)\n"
                 "  --bus FILE            the SCSI bus and its targets from a bus description (TOML)\n"
                 "  --vcd FILE            write the SCSI bus's waveform to FILE (a Value Change Dump)\n"
                 "Exit status: 0 the expected stop (an interrupt instruction), 1 another stop, 2 usage,\n"
                 "3 a listing or register file that cannot be loaded, 124 the instruction or time limit.\n"
                 "ZINTU_DISK_IMAGE, ZINTU_TRACE, ZINTU_BUS and ZINTU_VCD work as in zintu; a bad bus file is\n"
                 "status 3.\n");
}

// A whole number: decimal, 0x hexadecimal or 0 octal, at most `largest`.
std::optional<uint64_t> number(const char* text, uint64_t largest) {
    if (text == nullptr || *text < '0' || *text > '9') return std::nullopt;
    char* end = nullptr;
    errno = 0;
    unsigned long long value = std::strtoull(text, &end, 0);
    if (errno != 0 || *end != '\0' || value > largest) return std::nullopt;
    return value;
}

bool parse_arguments(int argc, char** argv, zintu::BatchOptions& options, std::string& vcd_file) {
    bool have_listing = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (arg == "--start" && value != nullptr && *value != '\0') {
            options.start_label = argv[++i];
        } else if (arg == "--vcd" && value != nullptr && *value != '\0') {
            vcd_file = argv[++i];
        } else if (arg == "--registers" && value != nullptr && *value != '\0') {
            options.registers_file = argv[++i];
        } else if (arg == "--bus" && value != nullptr && *value != '\0') {
            options.bus_file = argv[++i];
        } else if (arg == "--expect-int") {
            auto n = number(value, 0xFFFFFFFFull);
            if (!n) return false;
            options.expect_int = uint32_t(*n);
            ++i;
        } else if (arg == "--max-instructions") {
            auto n = number(value, ~0ull);
            if (!n || *n == 0) return false;
            options.max_instructions = *n;
            ++i;
        } else if (!arg.empty() && arg[0] != '-' && !have_listing) {
            options.listing = arg;
            have_listing = true;
        } else {
            return false;
        }
    }
    return have_listing;
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
            usage(stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("zintu-run %s\n", ZINTU_VERSION);
            return 0;
        }
    }
    zintu::BatchOptions options;
    std::string vcd_file;
    if (!parse_arguments(argc, argv, options, vcd_file)) {
        usage(stderr);
        return zintu::batch_status::usage;
    }

    std::vector<std::string> warnings;
    zintu::sim::MachineSettings settings = zintu::sim::settings_from_environment(warnings);
    if (!options.bus_file.empty()) settings.bus_file = options.bus_file;
    options.bus_file = settings.bus_file;
    if (!vcd_file.empty()) settings.vcd_file = vcd_file;
    for (const std::string& line : warnings) std::fprintf(stderr, "%s\n", line.c_str());
    std::vector<std::string> problems = zintu::sim::check_machine_settings(settings);
    for (const std::string& line : problems) std::fprintf(stderr, "%s\n", line.c_str());
    if (!problems.empty()) return zintu::batch_status::cannot_load;

    zintu::sim::Machine machine(settings);
    zintu::install_bus(&machine);
    zintu::HeadlessConsole console;
    zintu::install_console(&console);
    zintu::reset_program_state();
    int status = zintu::run_batch(options, [&machine] { return machine.siop().engine().instructions(); }, stdout, stderr);
    std::fflush(stdout);
    zintu::install_console(nullptr);
    zintu::install_bus(nullptr);
    return status;
}
