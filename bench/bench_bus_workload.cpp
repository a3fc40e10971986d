// A driver's day on a busy bus: 1,000 READs of 8 blocks across 4 targets, each
// disconnecting after its command and reselecting to move its data, run by one
// zintu-run whose host answers every disconnect interrupt: once with host rules, once
// with a Lua host program doing the same. Prints the commands per second of host time
// for each (the whole zintu-run, start to exit; median of the runs; an argument sets
// how many, default 3).
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "asm/assembler.h"
#include "common/repetitions.h"

namespace {

// Writes a reset file, a bus description and an assembled script, then times whole zintu-run
// processes over them. In the script, issue sends one READ, waits for the disconnect and stops
// with INT 0xff01; the host rule resumes it at the RETURN, and collect later takes the data and
// status of four reselections. These constants only feed the printed figures: the script does its
// own counting, 0xFA = 250 rounds of four, so a change here needs a matching one in the script and
// bus_file.
constexpr int commands = 1000, targets = 4;

const char* const targets_file =
    "[[target]]\nid = 0\ndisconnect = \"after-command\"\nreselect_delay_us = 100000\n"
    "[[target]]\nid = 1\ndisconnect = \"after-command\"\nreselect_delay_us = 100000\n"
    "[[target]]\nid = 2\ndisconnect = \"after-command\"\nreselect_delay_us = 100000\n"
    "[[target]]\nid = 3\ndisconnect = \"after-command\"\nreselect_delay_us = 100000\n";
const char* const host_rules =
    "[[host]]\non_int = 0xff01\nresume = \"dsp\"\nmax = 1000000\n"
    "[[host]]\non_int = 0xff00\nend = \"success\"\n";
const char* const host_program =
    "function on_stop(stop)\n"
    "  if stop.vector == 0xff01 then resume_here()\n"
    "  elseif stop.vector == 0xff00 then finish(true)\n"
    "  end\n"
    "end\n";

// Each round selects the four targets in turn (each disconnects at once), then takes
// the four reselections as they come; 250 rounds.
const char* const script =
    "identify = {0xC0}\n"
    "read_cdb = {0x28, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0x00}\n"
    "buffer = 4096{0x00}\n"
    "msg_byte = {0xFF}\n"
    "scsi_status = {0xFF}\n"
    "TABLE ids\n"
    "id0 = ID{0x00, 0x01, 0x00, 0x00}, \\\n"
    "id1 = ID{0x00, 0x02, 0x00, 0x00}, \\\n"
    "id2 = ID{0x00, 0x04, 0x00, 0x00}, \\\n"
    "id3 = ID{0x00, 0x08, 0x00, 0x00}\n"
    "start:\n"
    "MOVE 0x00 TO SRTCHA0\n"
    "MOVE 0x00 TO SRTCHA1\n"
    "MOVE 0x03 TO SRTCHA2\n"
    "MOVE 0x00 TO SRTCHA3\n"
    "MOVE 0x00 TO SRTCHB0\n"
    "round:\n"
    "SELECT ATN FROM id0, REL(bad)\n"
    "CALL issue\n"
    "SELECT ATN FROM id1, REL(bad)\n"
    "CALL issue\n"
    "SELECT ATN FROM id2, REL(bad)\n"
    "CALL issue\n"
    "SELECT ATN FROM id3, REL(bad)\n"
    "CALL issue\n"
    "MOVE 0x04 TO SRTCHB1\n"
    "collect:\n"
    "WAIT RESELECT bad\n"
    "MOVE 1, msg_byte, WHEN MSG_IN\n"
    "CLEAR ACK\n"
    "MOVE 4096, buffer, WHEN DATA_IN\n"
    "MOVE 1, scsi_status, WHEN STATUS\n"
    "JUMP bad, IF NOT 0x00\n"
    "MOVE 1, msg_byte, WHEN MSG_IN\n"
    "CLEAR ACK\n"
    "WAIT DISCONNECT\n"
    "MOVE SRTCHB1 + 0xFF TO SRTCHB1\n"
    "MOVE SRTCHB1 TO SFBR\n"
    "JUMP collect, IF NOT 0x00\n"
    "MOVE SRTCHB0 + 1 TO SRTCHB0\n"
    "MOVE SRTCHB0 TO SFBR\n"
    "JUMP round, IF NOT 0xFA\n"
    "INT 0xff00\n"
    "issue:\n"
    "MOVE 1, identify, WHEN MSG_OUT\n"
    "MOVE 10, read_cdb, WHEN CMD\n"
    "MOVE 1, msg_byte, WHEN MSG_IN\n"
    "JUMP bad, IF NOT 0x04\n"
    "CLEAR ACK\n"
    "WAIT DISCONNECT\n"
    "INT 0xff01\n"
    "RETURN\n"
    "bad:\n"
    "INT 0xbad0\n";

// zintu-run on the workload with that bus file, `runs` times: the commands per second
// of the median run; nothing when a run does not end in success.
std::optional<double> commands_per_second(const std::string& bus, int runs) {
    const std::string command = std::string(ZINTU_RUN_BINARY) + " BUS.LIS --bus " + bus + " >report.txt 2>&1";
    std::vector<double> times;
    for (int k = 0; k < runs; ++k) {
        auto start = std::chrono::steady_clock::now();
        int status = std::system(command.c_str());
        times.push_back(zintu::bench::microseconds_since(start));
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "the workload with %s did not end in success (status %d); see report.txt\n",
                         bus.c_str(), status);
            std::ifstream report("report.txt");
            std::string line;
            for (int n = 0; n < 40 && std::getline(report, line); ++n) std::fprintf(stderr, "%s\n", line.c_str());
            return std::nullopt;
        }
    }
    return commands / (zintu::bench::median(times) / 1e6);
}

} // namespace

int main(int argc, char** argv) {
    using namespace zintu;
    int runs = bench::repetitions_from(argc, argv, 3);
    bench::BenchFolder folder("zintu-bench-bus");
    std::ofstream("zt00.rst") << std::ifstream(ZINTU_DATA_DIR "/zt00.rst").rdbuf();
    std::ofstream("rules.toml") << targets_file << host_rules;
    std::ofstream("program.toml") << targets_file << "[host]\nprogram = \"bus.lua\"\n";
    std::ofstream("bus.lua") << host_program;
    assembler::Assembly a = assembler::assemble(script);
    if (!a.errors.empty()) {
        std::fprintf(stderr, "the workload script does not assemble: line %d: %s\n", a.errors[0].line,
                     a.errors[0].message.c_str());
        return 1;
    }
    std::ofstream("BUS.LIS", std::ios::binary) << a.listing;

    std::optional<double> rules = commands_per_second("rules.toml", runs);
    std::optional<double> program = commands_per_second("program.toml", runs);
    if (!rules || !program) return 1;
    std::printf("bus workload: %d disconnecting 8-block READs across %d targets through zintu-run, commands/s of host "
                "time\n",
                commands, targets);
    std::printf("bus workload, host program: %.0f commands/s; rules: %.0f commands/s\n", *program, *rules);
    return 0;
}