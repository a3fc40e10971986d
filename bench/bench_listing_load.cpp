// Time to load a 1998-line listing, beside the time to merely read the same file's
// lines with the C library, in the same run. The load should stay within three times
// the plain read. Each repetition starts from a fresh machine and program state; the
// plain read is timed in that same state, just before the load. An argument sets the
// number of repetitions.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/load_window.h"
#include "common/repetitions.h"
#include "platform/keys.h"
#include "screen/window.h"
#include "support/harness.h"
#include "support/listing_builder.h"

namespace {

using namespace zintu;
using namespace zintu::bench;
using Clock = std::chrono::steady_clock;

constexpr int listing_lines = 1998;
constexpr int default_repetitions = 31;

std::string hex(unsigned v) {
    char b[16];
    std::snprintf(b, sizeof b, "%08X", v);
    return b;
}

// Declarations first (values, byte lists over two lines, externals, absolutes, a table
// with identifier words), then labels and code whose moves name the declarations.
std::string generated_listing() {
    test::Listing w;
    w.plain("; generated for timing");
    unsigned data = 0;
    for (int i = 0; i < 120; ++i) {
        std::string name = numbered("buf", i);
        switch (i % 6) {
        case 0: w.plain("ABSOLUTE " + name + numbered(" = 0x4", i)); break;
        case 1: w.data(hex(data), "EXTERN " + name + " = {0}"); data += 1; break;
        case 2:
            w.data(hex(data), name + " = {1, 2, 3,");
            w.plain("4, 5}");
            data += 5;
            break;
        default: w.data(hex(data), name + " = 8{0xEE}"); data += 8; break;
        }
    }
    w.plain("TABLE tab");
    for (int i = 0; i < 30; ++i) {
        std::string more = i < 29 ? ", \\" : "";
        std::string number = std::to_string(i);
        if (i % 3 == 0) {
            w.data(hex(0), std::string("id").append(number).append(" = ID{0, 1, 0, 0}").append(more));
        } else {
            w.data(hex(data), std::string("t").append(number).append(" = 4{0}").append(more));
            data += 4;
        }
    }
    unsigned pc = 0;
    w.data(hex(0), "start:");
    while (w.lines() < listing_lines) {
        int k = w.lines() % 10;
        std::string name = numbered("buf", (w.lines() * 7) % 120);
        if (k == 0) w.data(hex(pc), numbered("l", w.lines()) + ":");
        else if (k == 1) w.plain(numbered("; step ", w.lines()));
        else if (k < 6) w.code(hex(pc), "0E000004", "00000010", "MOVE 4, " + name + ", WHEN CMD"), pc += 8;
        else if (k == 6) w.code(hex(pc), "80080000", hex(pc), numbered("JUMP l", w.lines() - 6)), pc += 8;
        else if (k == 7) w.code(hex(pc), "48000000", "00000000", "WAIT DISCONNECT"), pc += 8;
        else if (k == 8) w.code(hex(pc), "19000000", "00000008", "MOVE FROM t1, WHEN DATA_IN"), pc += 8;
        else w.code(hex(pc), "98080000", "00000001", "INT 1"), pc += 8;
    }
    return w.text();
}

double read_with_fgets(const std::string& name, int& lines) {
    auto start = Clock::now();
    std::FILE* f = std::fopen(name.c_str(), "r");
    char buffer[256];
    lines = 0;
    while (std::fgets(buffer, sizeof buffer, f) != nullptr) ++lines;
    std::fclose(f);
    return microseconds_since(start);
}

struct Load {
    double read_us = 0;
    double us = 0;
    uint16_t result = 0;
    uint16_t lines = 0;
    double used_k = 0;
};

Load load_once(const std::string& name) {
    test::Harness h;
    h.start_screen();
    WindowHandle window = wn_open(page_no_border, 2, 1, 76, 5, 0x71, 0x70);
    for (int i = 0; i < 4; ++i) h.press(key::enter);  // the waits for a key
    Load load;
    int lines = 0;
    load.read_us = read_with_fgets(name, lines);  // in the same state of the caches as the load
    auto start = Clock::now();
    load.result = load_listing(window, name.c_str());
    load.us = microseconds_since(start);
    load.lines = listing.line_count;
    load.used_k = (listing.text_bytes + listing.emit_ptr.offset) / 1000.0;
    return load;
}

} // namespace

int main(int argc, char** argv) {
    int repetitions = repetitions_from(argc, argv, default_repetitions);
    BenchFolder folder("zintu-bench-");
    std::ofstream("BENCH.LIS") << generated_listing();

    std::vector<double> loads, reads;
    Load load;
    int lines = 0;
    read_with_fgets("BENCH.LIS", lines);
    for (int i = 0; i < repetitions; ++i) {
        load = load_once("BENCH.LIS");
        loads.push_back(load.us);
        reads.push_back(load.read_us);
    }
    std::printf("listing: %d lines, %ju bytes; loaded: %s (%u lines with END OF SCRIPTS, script uses %.1fK)\n",
                lines, std::uintmax_t(std::filesystem::file_size("BENCH.LIS")), load.result == 1 ? "yes" : "NO",
                load.lines, load.used_k);
    std::printf("%d repetitions\n", repetitions);
    std::printf("%-28s %10s %10s\n", "", "median us", "best us");
    std::printf("%-28s %10.1f %10.1f\n", "fgets loop (plain read)", median(reads), *std::min_element(reads.begin(), reads.end()));
    std::printf("%-28s %10.1f %10.1f\n", "load_listing", median(loads), *std::min_element(loads.begin(), loads.end()));
    double ratio = median(loads) / median(reads);
    std::printf("ratio load / read (medians): %.2f  (goal: at most 3)\n", ratio);
    return load.result == 1 ? 0 : 1;
}
