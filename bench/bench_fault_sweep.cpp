// The fault sweep of the shipped disconnecting-target script (DISC.LIS on
// bus-example.toml), as CI runs it: `zintu-run --sweep` with a job a core, from start to
// exit, the fault-free run included. One sweep is small, so it runs again and again and
// the runs of all of them count. An argument sets the number of sweeps.
#include <cstdio>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "batch/suite_run.h"
#include "common/repetitions.h"

namespace {

using namespace zintu;
using namespace zintu::bench;
using Clock = std::chrono::steady_clock;

constexpr int default_sweeps = 60;

// The sweep's JSON report, or null when it did not run to its end.
nlohmann::json sweep_report(const std::string& command) {
    std::FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) return nullptr;
    std::string text;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
    int status = ::pclose(pipe);
    if (status != 0) return nullptr;
    return nlohmann::json::parse(text, nullptr, false);
}

} // namespace

int main(int argc, char** argv) {
    int sweeps = repetitions_from(argc, argv, default_sweeps);
    BenchFolder folder("zintu-bench-sweep-");
    std::ofstream("zt00.rst", std::ios::binary) << std::ifstream(std::string(ZINTU_DATA_DIR) + "/zt00.rst").rdbuf();
    const std::string command = std::string(ZINTU_RUN_BINARY) + " " + ZINTU_DATA_DIR + "/DISC.LIS --bus " +
                                ZINTU_DATA_DIR + "/bus-example.toml --sweep --report json";
    size_t runs = 0;
    Clock::time_point start = Clock::now();
    for (int k = 0; k < sweeps; ++k) {
        nlohmann::json report = sweep_report(command);
        if (!report.is_object() || !report["runs"].is_number()) {
            std::fprintf(stderr, "bench_fault_sweep: the sweep of DISC.LIS did not run to its end\n");
            return 1;
        }
        runs += report["runs"].get<size_t>();
    }
    double seconds = microseconds_since(start) / 1e6;
    std::printf("sweep: %zu runs in %.3f s, %.0f runs/s (DISC.LIS, %d sweeps, -j %u; goal at least 1000)\n", runs,
                seconds, double(runs) / seconds, sweeps, available_cores());
    return 0;
}
