// zintu-run as CI uses it: 1,000 small scripts in one folder through `zintu-run -j`
// (scripts a second), and one script's process from start to exit (the median of
// many). An argument sets the number of scripts.
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "asm/assembler.h"
#include "batch/suite_run.h"
#include "common/repetitions.h"

namespace {

using namespace zintu;
using namespace zintu::bench;
using Clock = std::chrono::steady_clock;

constexpr int default_scripts = 1000;
constexpr int single_runs = 51;

// A small script of the kind a suite holds: its expectation, a few register moves, a
// loop, its interrupt.
std::string small_script(int n) {
    return "; expect: int " + std::to_string(n % 7 + 1) + "\n"
           "start:\n"
           "MOVE " + std::to_string(n % 200) + " TO SFBR\n"
           "again:\n"
           "MOVE SFBR + 1 TO SFBR\n"
           "JUMP again, IF NOT 0xF0\n"
           "INT " + std::to_string(n % 7 + 1) + "\n";
}

bool run_quietly(const std::string& command) {
    int status = std::system((command + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

int main(int argc, char** argv) {
    int scripts = repetitions_from(argc, argv, default_scripts);
    BenchFolder folder("zintu-bench-batch-");
    std::ofstream("zt00.rst", std::ios::binary) << std::ifstream(std::string(ZINTU_DATA_DIR) + "/zt00.rst").rdbuf();
    std::filesystem::create_directory("suite");
    for (int n = 0; n < scripts; ++n) {
        assembler::Assembly a = assembler::assemble(small_script(n));
        if (!a.errors.empty()) {
            std::fprintf(stderr, "bench_batch_run: the script does not assemble: %s\n", a.errors[0].message.c_str());
            return 1;
        }
        std::ofstream(numbered("suite/s", n) + ".LIS", std::ios::binary) << a.listing;
    }
    const std::string tool = ZINTU_RUN_BINARY;

    Clock::time_point start = Clock::now();
    bool passed = run_quietly(tool + " suite");
    double seconds = microseconds_since(start) / 1e6;
    if (!passed) {
        std::fprintf(stderr, "bench_batch_run: the suite did not pass\n");
        return 1;
    }
    std::printf("zintu-run -j %u: %d scripts in %.3f s, %.0f scripts/s (goal at least 500)\n", available_cores(), scripts,
                seconds, scripts / seconds);

    std::vector<double> times;
    for (int i = 0; i < single_runs; ++i) {
        Clock::time_point one = Clock::now();
        if (!run_quietly(tool + " suite/s1.LIS")) {
            std::fprintf(stderr, "bench_batch_run: one script did not pass\n");
            return 1;
        }
        times.push_back(microseconds_since(one) / 1000);
    }
    std::printf("zintu-run one script: %.2f ms from start to exit (median of %d, through the shell; goal under 10)\n",
                median(times), single_runs);
    return 0;
}
