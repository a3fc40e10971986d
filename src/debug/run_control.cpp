#include "debug/run_control.h"

#include <algorithm>

#include "chip/chip_access.h"
#include "chip/register_table.h"
#include "listing/loaded_listing.h"
#include "screen/video.h"

namespace zintu {

namespace {

constexpr uint8_t dcntl_single_step = 0x10;
constexpr uint8_t dcntl_start = 0x04;
constexpr uint8_t dmode_manual_start = 0x01;
constexpr uint8_t istat_sigp = 0x20;
constexpr uint8_t dstat_plain_step = 0x88;  // DMA FIFO empty and single step, nothing else
constexpr uint16_t first_sleeping_speed = 10;
constexpr uint16_t slowest_speed = 15;

void set_register_bits(int index, uint32_t bits) { write_register(index, read_register(index) | bits); }

} // namespace

void start_single_step() {
    write_register(reg::DCNTL, (read_register(reg::DCNTL) | dcntl_single_step) & uint32_t(~dcntl_start & 0xFF));
    set_register_bits(reg::DCNTL, dcntl_single_step | dcntl_start);
}

void continue_single_step() { set_register_bits(reg::DCNTL, dcntl_single_step | dcntl_start); }

void start_full_run() {
    write_register(reg::DCNTL, dcntl_single_step);
    write_register(reg::DCNTL, 0x00);
    write_register(reg::DCNTL, dcntl_start);
}

void set_sigp() { write_register(reg::ISTAT, istat_sigp); }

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

bool slow_run_goes_on() {
    return !key_waiting() && register_table[reg::DSTAT].last_low_byte == dstat_plain_step;
}

void load_dsp(uint32_t physical) {
    set_register_bits(reg::DMODE, dmode_manual_start);
    write_register(reg::DSP, physical);
    read_register(reg::DMODE);
    read_register(reg::DSP);
}

void reload_dsp_for_next_iteration(uint32_t physical) {
    set_register_bits(reg::DMODE, dmode_manual_start);
    write_register(reg::DSP, physical);
    read_register(reg::DMODE);
}

uint32_t dsp_address_of_line(uint16_t line) {
    if (line == 0 || line > listing.line_count || line < listing.start_line) return 0;
    FarPtr code = line_code_address(line);
    return code.is_null() ? 0 : code.physical();
}

} // namespace zintu
