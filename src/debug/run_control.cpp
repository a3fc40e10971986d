#include "debug/run_control.h"

#include <algorithm>

#include "chip/register_table.h"
#include "chip/stop_causes.h"
#include "screen/video.h"

namespace zintu {

namespace {

// DMA FIFO empty and single step, nothing else.
constexpr uint8_t dstat_plain_step = stop_cause::dstat_fifo_empty | stop_cause::dstat_single_step;
constexpr uint16_t first_sleeping_speed = 10;
constexpr uint16_t slowest_speed = 15;

} // namespace

void pace_slow_run(int16_t poll_speed) {
    uint16_t speed = uint16_t(poll_speed);
    if (speed < first_sleeping_speed) {
        // A count from 1 up to 65536 - SPEED, in 16 bits: nothing at all for 0.
        uint16_t limit = uint16_t(65536u - speed);
        if (limit > 1) count_empty_loop(uint32_t(limit) - 1);
        return;
    }
    int sleeps = std::min(speed, slowest_speed) - first_sleeping_speed;
    for (int k = 0; k < sleeps; ++k) sleep_one_second();
}

bool slow_run_goes_on(const StopReport& stop) {
    if (stop.causes.watch) return false;  // its box was the stop's report: the user looks first
    return !key_waiting() && register_table[reg::DSTAT].last_low_byte == dstat_plain_step;
}

} // namespace zintu
