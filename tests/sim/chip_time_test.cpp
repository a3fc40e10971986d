// The chip's time comes from the program: every hardware access, busy-loop pass and key
// poll, and the time spent waiting for a key, so a script started before a prompt goes
// on running behind it.
#include <gtest/gtest.h>

#include "platform/hardware.h"
#include "screen/video.h"
#include "sim/engine/siop.h"
#include "support/harness.h"

namespace zintu::test {
namespace {

using namespace sim::siop_offset;

constexpr uint16_t card_segment = 0xD800, block = 0x7E00;
constexpr uint32_t script = 0x20000;

// Through the primitives, as the debugger does it.
void start_counting_script(Harness& h) {
    sim::Machine& m = h.machine();
    // SFBR counts up from 1 until it wraps to 0 (255 passes of two instructions), then INT 1.
    const uint32_t words[] = {0x7E080100, 0, 0x80040000, script, 0x98080000, 1};
    for (uint32_t k = 0; k < 6; ++k)
        for (int b = 0; b < 4; ++b) m.mem_write(script + 4 * k + b, uint8_t(words[k] >> (8 * b)));
    port_write_byte(0xD6, 0xC1);  // DMA channel 5 to cascade mode, unmasked
    port_write_byte(0xD4, 0x01);
    mem_write_byte(card_segment, block + SFBR, 0x01);
    mem_write_byte(card_segment, block + DMODE, 0x00);
    for (int b = 0; b < 4; ++b) mem_write_byte(card_segment, uint16_t(block + DSP + b), uint8_t(script >> (8 * b)));
}

TEST(ChipTime, AScriptRunsOnWhileTheProgramWaitsForAKey) {
    Harness h;
    h.start_screen();
    start_counting_script(h);
    EXPECT_TRUE(h.machine().siop().running());
    h.later(0x011B);
    EXPECT_EQ(read_key(), 0x011B);
    EXPECT_EQ(mem_read_byte(card_segment, block + ISTAT), 0x01);
    EXPECT_EQ(mem_read_byte(card_segment, block + DSTAT), 0x84);
}

TEST(ChipTime, BusyLoopsAndKeyPollsHandTimeToo) {
    Harness h;
    h.start_screen();
    start_counting_script(h);
    spend_loop_passes(100);
    EXPECT_TRUE(h.machine().siop().running());
    uint8_t counted = h.machine().siop().read(SFBR);
    EXPECT_GT(counted, 1);
    key_waiting();
    EXPECT_GT(h.machine().siop().read(SFBR), counted);
    spend_loop_passes(1000);
    EXPECT_FALSE(h.machine().siop().running());
    EXPECT_EQ(h.machine().siop().read(DSTAT), 0x84);
}

} // namespace
} // namespace zintu::test
