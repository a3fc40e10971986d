// Time to assemble a 1998-line source beside the time to load the listing it gives, in
// the same run. Assembling should cost no more than three loads. Each load starts from
// a fresh machine and program state; an argument sets the number of repetitions.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "app/load_window.h"
#include "app/program.h"
#include "asm/assembler.h"
#include "common/repetitions.h"
#include "platform/bus.h"
#include "platform/console.h"
#include "platform/keys.h"
#include "platform/scripted_console.h"
#include "screen/window.h"
#include "sim/machine/machine.h"

namespace {

using namespace zintu;
using namespace zintu::bench;
using Clock = std::chrono::steady_clock;

constexpr int source_lines = 1998;
constexpr int default_repetitions = 31;

// Declarations of every kind, a table, then labelled code that names them.
std::string generated_source() {
    // Lines are collected in a vector because its size does double duty: it is the stopping
    // condition below and the number that picks each code line.
    std::vector<std::string> lines{"; generated for timing"};
    for (int i = 0; i < 120; ++i) {
        std::string name = numbered("buf", i);
        switch (i % 6) {
        case 0: lines.push_back("ABSOLUTE " + name + numbered(" = 0x4", i)); break;
        case 1: lines.push_back("EXTERN " + name + " = {0, 0, 0, 0}"); break;  // a cell the moves fit in
        case 2:
            // One declaration over two lines, so the 120 names take 140 lines.
            lines.push_back(name + " = {1, 2, 3,");
            lines.push_back("        4, 5}            ; two lines");
            break;
        default: lines.push_back(name + " = 8{0xEE}"); break;
        }
    }
    lines.push_back("TABLE tab");
    for (int i = 0; i < 30; ++i) {
        // The trailing backslash carries the table on to the next line; the last entry, i = 29,
        // must go without it so that the table ends there.
        std::string more = i < 29 ? ", \\" : "";
        if (i % 3 == 0) lines.push_back(numbered("id", i) + " = ID{0, 1, 0, 0}" + more);
        else lines.push_back(numbered("t", i) + " = 4{0}" + more);
    }
    lines.push_back("start:");
    // Zero means no numbered label has been written yet. The code begins at n = 173, so the first
    // jump, at n = 176, falls back to start; the label l180 comes after it.
    int last_label = 0;
    // Each pass adds exactly one line, so the source ends at exactly source_lines.
    while (int(lines.size()) < source_lines) {
        int n = int(lines.size());
        int k = n % 10;
        // The remainder is taken before the OR, so the index is odd, from 1 to 119: n = 173 gives
        // 1211 % 120 = 11, buf11. Odd names are EXTERN or 8-byte buffers, which hold the 4 bytes
        // moved; the ABSOLUTE names are all even.
        std::string name = numbered("buf", (n * 7) % 120 | 1);
        if (k == 0) lines.push_back(numbered("l", last_label = n) + ":");
        else if (k == 1) lines.push_back(numbered("; step ", n));
        else if (k < 5) lines.push_back("MOVE 4, " + name + ", WHEN CMD");
        else if (k == 5) lines.push_back("MOVE MEMORY 4, " + name + ", buf0 + 4");
        else if (k == 6) lines.push_back(last_label == 0 ? "JUMP start" : numbered("JUMP l", last_label) + ", IF NOT 0x00 MASK 0x0F");
        else if (k == 7) lines.push_back("SELECT ATN FROM id3, REL(start)");
        else if (k == 8) lines.push_back("MOVE FROM t1, WHEN DATA_IN");
        else lines.push_back("MOVE SRTCHB0 + 1 TO SRTCHB0");
    }
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    return text;
}

double load_once(const std::string& name, uint16_t& result) {
    sim::Machine machine;
    ScriptedConsole keys;
    install_bus(&machine);
    install_console(&keys);
    reset_program_state();
    wn_init();
    WindowHandle window = wn_open(page_no_border, 2, 1, 76, 5, 0x71, 0x70);
    // Queued before the clock starts, so a wait finds its key at once.
    for (int i = 0; i < 4; ++i) keys.press(key::enter);  // the waits for a key
    auto start = Clock::now();
    result = load_listing(window, name.c_str());
    double us = microseconds_since(start);
    reset_program_state();
    // The machine and the console are locals, so both are uninstalled before they go out of scope.
    install_console(nullptr);
    install_bus(nullptr);
    return us;
}

} // namespace

int main(int argc, char** argv) {
    int repetitions = repetitions_from(argc, argv, default_repetitions);
    BenchFolder folder("zintu-bench-asm-");
    const std::string source = generated_source();

    std::vector<double> assembles, loads;
    assembler::Assembly assembly;
    uint16_t loaded = 0;
    for (int i = 0; i < repetitions; ++i) {
        auto start = Clock::now();
        assembly = assembler::assemble(source);
        assembles.push_back(microseconds_since(start));
        // The source is the same on every pass, so one write is enough. The temporary stream
        // closes at the end of this statement, before the load opens the file.
        if (i == 0) std::ofstream("BENCH.LIS", std::ios::binary) << assembly.listing;
        loads.push_back(load_once("BENCH.LIS", loaded));
    }
    // Only the last pass is judged here, and the ratio does not affect the exit code.
    bool ok = assembly.errors.empty() && loaded == 1;
    if (!assembly.errors.empty())
        std::printf("assembly failed: line %d: %s\n", assembly.errors[0].line, assembly.errors[0].message.c_str());
    // The medians are in microseconds; dividing by 1000 gives the milliseconds printed.
    double a = median(assembles) / 1000.0, l = median(loads) / 1000.0;
    std::printf("%d repetitions, medians; listing loaded: %s; warnings: %zu\n", repetitions, loaded == 1 ? "yes" : "NO",
                assembly.warnings.size());
    std::printf("assemble %d lines: %.2f ms, load %.2f ms, ratio %.2f  (goal: at most 3)\n", source_lines, a, l, a / l);
    return ok ? 0 : 1;
}
