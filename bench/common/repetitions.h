#pragma once
// What the benchmarks that time a step over and over share: a folder of their own to
// work in, the number of repetitions from the command line, and the median of the times.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace zintu::bench {

// Microseconds from start until now, on the steady clock.
double microseconds_since(std::chrono::steady_clock::time_point start);

double median(std::vector<double> times);

// The first argument as a count, at least 1; default_count without one.
int repetitions_from(int argc, char** argv, int default_count);

// A prefix and a number, as in buf12 (built by appending: GCC 12 misreads a literal
// plus a temporary string).
std::string numbered(const char* prefix, long n);

// A fresh folder under the temporary one, named prefix and our process id, made the
// working folder with a zt00.rst of a bare comment; left and removed when it goes.
class BenchFolder {
public:
    explicit BenchFolder(const char* prefix);
    ~BenchFolder();
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;

private:
    std::filesystem::path path_;
};

} // namespace zintu::bench
