/*
 * Helpers for timing runs: elapsed time, the median, a count from the command line, and a scratch
 * folder that stays the working folder while its object lives.
 */
#include "common/repetitions.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace zintu::bench {

double microseconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    // The list must not be empty. An even count gives the upper middle value: for 1, 2, 3, 4 it is
    // times[2], so 3.
    return times[times.size() / 2];
}

int repetitions_from(int argc, char** argv, int default_count) {
    // atoi gives 0 for text that is no number, which max raises to 1.
    return argc > 1 ? std::max(1, std::atoi(argv[1])) : default_count;
}

std::string numbered(const char* prefix, long n) { return std::string(prefix).append(std::to_string(n)); }

BenchFolder::BenchFolder(const char* prefix)
    : path_(std::filesystem::temp_directory_path() / numbered(prefix, ::getpid())) {
    std::filesystem::create_directories(path_);
    std::filesystem::current_path(path_);
    std::ofstream("zt00.rst") << ";\n";
}

BenchFolder::~BenchFolder() {
    std::filesystem::current_path("/");
    std::filesystem::remove_all(path_);
}

} // namespace zintu::bench
