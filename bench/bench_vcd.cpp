// Waveform writing speed: the VCD writer fed the lines of REQ/ACK handshakes (each byte
// four line changes, the data with its parity, the phase now and then) and the chip's
// view, into a file. Goal: 5 million signal changes a second. Best of five windows; an
// argument sets the seconds in all (default 1).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "common/repetitions.h"
#include "sim/scsi/scsi_bus.h"
#include "sim/watch/vcd_writer.h"

namespace {

using namespace zintu::sim;
using Clock = std::chrono::steady_clock;
namespace line = scsi_line;

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// One byte of a DATA IN phase: the target puts it on the lines with REQ, the chip
// answers with ACK, the target drops REQ, the chip drops ACK.
void handshake(VcdWriter& w, uint64_t& time, uint8_t byte) {
    uint8_t held = line::bsy | line::io;
    w.lines_changed(time, BusLines{uint8_t(held | line::req), byte, false});
    w.lines_changed(time, BusLines{uint8_t(held | line::req | line::ack), byte, false});
    w.lines_changed(time, BusLines{uint8_t(held | line::ack), byte, false});
    w.lines_changed(time, BusLines{held, byte, false});
    ++time;
}

} // namespace

int main(int argc, char** argv) {
    double seconds = argc > 1 ? std::atof(argv[1]) : 1.0;
    if (seconds <= 0) seconds = 1.0;
    zintu::bench::BenchFolder folder("zintu-bench-vcd");
    std::string why;
    std::unique_ptr<VcdWriter> w = VcdWriter::create("bench.vcd", why);
    if (w == nullptr) {
        std::fprintf(stderr, "bench.vcd %s\n", why.c_str());
        return 1;
    }
    uint64_t time = 1;
    uint32_t dsp = 0x20000;
    double best = 0;
    for (int window = 0; window < 5; ++window) {
        uint64_t before = w->changes_written();
        auto start = Clock::now();
        double spent = 0;
        while ((spent = seconds_since(start)) < seconds / 5) {
            for (int k = 0; k < 4096; ++k) {
                handshake(*w, time, uint8_t(k * 37));
                if (k % 64 == 0) w->chip_changed(time, ChipView{0x08, 0x80, 0, dsp += 8});
            }
        }
        w->flush();
        spent = seconds_since(start);
        best = std::max(best, double(w->changes_written() - before) / spent);
    }
    std::printf("vcd writing: %.1f M signal changes/s (goal 5)\n", best / 1e6);
    return 0;
}
