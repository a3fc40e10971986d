/*
 * Checks which bytes a register access puts on the bus, in which order and how often, since
 * reading some chip registers changes the chip. A RecordingBus sits between the access functions
 * and the simulated machine; a test sets up registers, clears the log, makes the call and compares
 * the log as text. The global chip settings choose between memory and ports and give the base,
 * while register_table keeps the low byte of the last read. The last tests check that reads leave
 * the closed window's screen alone and that a read observer is told of each read.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "chip/chip_access.h"
#include "chip/register_table.h"
#include "chip/recording_bus.h"
#include "screen/video.h"
#include "sim/engine/siop.h"
#include "support/harness.h"

namespace zintu {
namespace {

using test::Harness;
using test::RecordingBus;

class ChipAccess : public ::testing::Test {
protected:
    // Affects the accesses made after the call: a register is then the port at base plus its
    // offset, so TEMP at offset 1c is read from 31f down to 31c.
    void use_ports(uint16_t base) {
        chip.chip_mem_mapped = 0;
        chip.chip_base = base;
    }

    Harness h;
    // Must stay below the harness. It wraps the harness's machine, and its destructor puts that
    // machine back as the bus, so it has to be destroyed first.
    RecordingBus bus{h.machine()};
};

// DBC is 24 bits wide: the top byte AA is dropped and address 27, which is another register, must
// not be touched.
TEST_F(ChipAccess, DbcTakesOnlyItsThreeLowBytesLowestAddressFirst) {
    write_register(reg::DBC, 0xAABBCCDD);
    EXPECT_EQ(bus.trace(), "w24=dd w25=cc w26=bb");
    bus.clear();
    EXPECT_EQ(read_register(reg::DBC), 0x00BBCCDDu);
    EXPECT_EQ(bus.trace(), "r26 r25 r24");
}

TEST_F(ChipAccess, DspIsWrittenLowByteFirstAndReadTopByteFirst) {
    write_register(reg::DSP, 0x12345678);
    EXPECT_EQ(bus.trace(), "w2c=78 w2d=56 w2e=34 w2f=12");
    bus.clear();
    EXPECT_EQ(read_register(reg::DSP), 0x12345678u);
    EXPECT_EQ(bus.trace(), "r2f r2e r2d r2c");
    // Reading runs down to the lowest address, so the byte kept is the last one read, 0x78 from
    // 2c.
    EXPECT_EQ(register_table[reg::DSP].last_low_byte, 0x78);
}

TEST_F(ChipAccess, IoMappedRegistersArePortsFromTheBase) {
    use_ports(0x300);
    write_register(reg::SCNTL0, 0x05);
    EXPECT_EQ(read_register(39), 0u);  // TEMP
    EXPECT_EQ(bus.trace(), "out 300=05 in 31f in 31e in 31d in 31c");
    EXPECT_EQ(h.machine().mem_read(RecordingBus::card_block), 0x05);  // the same card
}

TEST_F(ChipAccess, ReadAllRegistersReadsEachByteOnceInTheFixedOrder) {
    write_register(reg::SCNTL0, 0x0C);  // parity checking and generation on
    // A value that stands out, so that the returned byte is known to come from the FIFO through
    // CTEST3, the last read of the sequence.
    h.machine().siop().push_scsi_fifo(0x5A);
    bus.clear();
    EXPECT_EQ(read_all_registers(), 0x5Au);  // CTEST3's byte
    EXPECT_EQ(bus.trace(),
              "r00 r14 r15 r16 "                                   // SCNTL0, CTEST0-2
              "r18 r19 r1a r1b r22 r23 r27 r3b r20 r39 r34 r0c "   // CTEST4 .. DSTAT
              "r3a r21 r0b w00=04 r0a w00=0c r04 r00 r01 r02 "     // DWT .. SDID, SBDL without parity checking
              "r03 r08 r09 r07 r06 r0d r0e r0f r05 "               // SIEN .. SXFER
              "r26 r25 r24 r2b r2a r29 r28 r2f r2e r2d r2c "       // DBC, DNAD, DSP
              "r33 r32 r31 r30 r13 r12 r11 r10 r3f r3e r3d r3c "   // DSPS, SRTCHA, SRTCHB
              "r1f r1e r1d r1c r17");                              // TEMP, CTEST3 last
}

TEST_F(ChipAccess, LastLowByteKeepsTheLowestAddressByte) {
    // Set in the chip directly, not through write_register, so only the read below can have filled
    // last_low_byte.
    h.machine().siop().set_reg32(sim::siop_offset::DNAD, 0x44332211);
    read_register(34);  // DNAD
    EXPECT_EQ(register_table[34].last_low_byte, 0x11);
    read_register(20);  // SCID
    EXPECT_EQ(register_table[20].last_low_byte, 0x80);
}

TEST_F(ChipAccess, WithoutACardReadAllStillWritesScntl0Twice) {
    chip.chip_base = 0xC000;  // nothing answers there
    EXPECT_EQ(read_all_registers(), 0xFFu);
    // An empty bus reads FF. Clearing the parity checking bit, 0x08, gives f7 and setting it again
    // gives ff. The address is C000 * 16 + 7E00 = C7E00, outside the card's usual block, hence the
    // "m" form.
    EXPECT_EQ(bus.writes(), "mc7e00=f7 mc7e00=ff");
    EXPECT_EQ(bus.log.size(), 63u);  // 61 bytes read, SCNTL0 among them twice
    for (const RegisterDef& r : register_table) EXPECT_EQ(r.last_low_byte, 0xFF) << r.title;
}

TEST_F(ChipAccess, ReadsDrawNothingWhileTheRegisterWindowIsClosed) {
    h.start_screen();
    // A copy is needed because video_cells points at the live screen.
    std::vector<uint8_t> before(video_cells(), video_cells() + screen_bytes);
    read_all_registers();
    EXPECT_EQ(std::memcmp(before.data(), video_cells(), screen_bytes), 0);
}

// The observer is a plain function without a context argument, so what it sees goes into a
// variable at namespace scope, which the test has to clear itself.
std::vector<std::pair<int, uint32_t>> observed_reads;
void observe_read(int index, uint32_t value) { observed_reads.emplace_back(index, value); }

TEST_F(ChipAccess, EveryReadAndOnlyAReadTellsTheObserver) {
    observed_reads.clear();
    set_register_read_observer(observe_read);
    h.machine().siop().set_reg32(sim::siop_offset::DSP, 0x00020010);
    write_register(reg::DCNTL, 0x10);
    EXPECT_TRUE(observed_reads.empty());
    read_register(reg::DSP);
    read_register(reg::DCNTL);
    EXPECT_EQ(observed_reads, (std::vector<std::pair<int, uint32_t>>{{reg::DSP, 0x00020010}, {reg::DCNTL, 0x10}}));
    observed_reads.clear();
    read_all_registers();
    // The 40 registers give one call each, however many bytes they have, and SCNTL0 gives a second
    // one.
    EXPECT_EQ(observed_reads.size(), 41u);  // SCNTL0 twice
    // The observer is set globally and would go on collecting after this test; the read below
    // shows that it is gone.
    set_register_read_observer(nullptr);
    read_register(reg::DSP);
    EXPECT_EQ(observed_reads.size(), 41u);
}

} // namespace
} // namespace zintu
