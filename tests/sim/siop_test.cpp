/*
 * Tests a SCSI chip model at register level, inside an emulated PC: power-up values, access rules,
 * start, abort, resets and stop causes. Card builds a whole Machine and sends its accesses over
 * the bus, by memory window or ports, while chip() reaches the model directly to plant causes and
 * FIFO bytes. No test here advances the machine's time, so running() reflects the register
 * accesses and direct calls alone. Some reads clear or pop what they return, so the order of the
 * expectations matters.
 */
#include <gtest/gtest.h>

#include <string>

#include "sim/machine/machine.h"
#include "sim/engine/siop.h"

namespace zintu::sim {
namespace {

using namespace siop_offset;

// 0xD8000 + 0x7E00 = 0xDFE00. It has to match the segment a default Machine gives its card.
constexpr uint32_t block = 0xD800 * 16 + 0x7E00;
constexpr uint16_t base_port = 0x300;

// The card through the PC's bus, by its memory window or by its ports.
enum class Path { memory, ports };

class Card {
public:
    explicit Card(Path path = Path::memory) : path_(path) {}
    // A real bus read with the register's side effects: DSTAT and SSTAT0 drop their causes, CTEST3
    // pops a byte. Keep the result if it is needed twice.
    uint8_t get(uint8_t offset) {
        return path_ == Path::memory ? machine.mem_read(block + offset) : machine.port_read(uint16_t(base_port + offset));
    }
    void set(uint8_t offset, uint8_t value) {
        if (path_ == Path::memory) machine.mem_write(block + offset, value);
        else machine.port_write(uint16_t(base_port + offset), value);
    }
    void set32(uint8_t offset, uint32_t value) {
        // Lowest byte first, so that DSP's top byte, the one that starts the chip, lands after the
        // other three. 0x00020000 goes out as 00, 00, 02, 00.
        for (int k = 0; k < 4; ++k) set(uint8_t(offset + k), uint8_t(value >> (8 * k)));
    }
    Siop& chip() { return machine.siop(); }

    Machine machine;

private:
    Path path_;
};

class SiopPaths : public ::testing::TestWithParam<Path> {};

INSTANTIATE_TEST_SUITE_P(Both, SiopPaths, ::testing::Values(Path::memory, Path::ports),
                         [](const auto& info) { return info.param == Path::memory ? "memory" : "ports"; });

struct PowerUp {
    uint8_t offset;
    uint8_t value;
};

TEST_P(SiopPaths, PowersUpIdleAtIdSeven) {
    Card card(GetParam());
    // Offsets missing from this table must read 0. DSTAT's 0x80 is the FIFO-empty flag, set even
    // with no cause pending.
    const PowerUp nonzero[] = {{SCID, 0x80}, {DSTAT, 0x80}, {CTEST1, 0xF0}, {CTEST9, Siop::chip_version}};
    for (int offset = 0; offset < 0x40; ++offset) {
        uint8_t expected = 0;
        for (const PowerUp& p : nonzero)
            if (p.offset == offset) expected = p.value;
        EXPECT_EQ(card.get(uint8_t(offset)), expected) << "offset " << offset;
    }
    EXPECT_FALSE(card.chip().running());
}

TEST_P(SiopPaths, ControlRegistersReadBackWhatWasWritten) {
    Card card(GetParam());
    card.set(DMODE, 0x01);  // manual start, so that DSP's top byte starts nothing
    const uint8_t plain[] = {SCNTL0, SCNTL1, SDID, SIEN, SCID, SXFER, SODL, SOCL, SFBR, CTEST4, CTEST5, CTEST6, CTEST7,
                             CTEST8, DFIFO, DIEN, DWT};
    // The whole list is written before any of it is read, each register with its own value, so a
    // write that spills into another listed register shows up.
    for (uint8_t offset : plain) card.set(offset, uint8_t(0xA0 + offset));
    for (uint8_t offset : plain) EXPECT_EQ(card.get(offset), 0xA0 + offset) << "offset " << int(offset);
    const uint8_t wide[] = {SRTCHA, TEMP, DNAD, DSP, DSPS, SRTCHB};
    for (uint8_t offset : wide) card.set32(offset, 0x11223344u + offset);
    for (uint8_t offset : wide) EXPECT_EQ(card.chip().reg32(offset), 0x11223344u + offset) << "offset " << int(offset);
    // DCMD is the byte right above the three of DBC, so 0x51, 0x52, 0x53 and 0x98 read
    // little-endian as 0x98535251.
    for (int k = 0; k < 3; ++k) card.set(uint8_t(DBC + k), uint8_t(0x51 + k));
    card.set(DCMD, 0x98);
    EXPECT_EQ(card.chip().reg32(DBC), 0x98535251u);
}

TEST(Siop, BothWindowsReachTheSameBlock) {
    Card card;
    card.machine.mem_write(block + SCID, 0x42);
    EXPECT_EQ(card.machine.port_read(base_port + SCID), 0x42);
    card.machine.port_write(base_port + SDID, 0x01);
    EXPECT_EQ(card.machine.mem_read(block + SDID), 0x01);
    EXPECT_EQ(card.machine.mem_read(block - 1), 0xFF);  // nothing else in the card's segment
    EXPECT_EQ(card.machine.mem_read(block + 0x40), 0xFF);
    EXPECT_EQ(card.machine.port_read(base_port + 0x40), 0xFF);
}

TEST_P(SiopPaths, StatusBusAndGapOffsetsIgnoreWrites) {
    Card card(GetParam());
    const uint8_t fixed[] = {SIDL, SBDL, SBCL, DSTAT, SSTAT0, SSTAT1, SSTAT2, CTEST0, CTEST1, CTEST2, CTEST3, CTEST9,
                             0x35, 0x36, 0x37, 0x38};
    for (uint8_t offset : fixed) {
        // Nothing is pending on a new card, so this read clears and pops nothing, and the second
        // read can be compared with it.
        uint8_t before = card.get(offset);
        card.set(offset, 0x5A);
        EXPECT_EQ(card.get(offset), before) << "offset " << int(offset);
    }
    EXPECT_EQ(card.get(ISTAT), 0x00);  // none of those writes raised anything
}

TEST(Siop, ReadingDstatClearsItsCausesButNotFifoEmpty) {
    Card card;
    card.chip().halt(dstat_bit::single_step | dstat_bit::interrupt_instruction);
    // ISTAT comes first because it only summarises, while reading DSTAT takes the causes. 0x8C is
    // FIFO empty 0x80, single step 0x08 and interrupt instruction 0x04.
    EXPECT_EQ(card.get(ISTAT), istat_bit::dma_interrupt);
    EXPECT_EQ(card.get(DSTAT), 0x8C);
    EXPECT_EQ(card.get(DSTAT), 0x80);
    EXPECT_EQ(card.get(ISTAT), 0x00);
}

TEST(Siop, CausesStackUntilTheirOwnRegisterIsRead) {
    Card card;
    card.chip().halt(dstat_bit::watchdog);
    card.chip().raise_scsi_cause(sstat0_bit::selection_timeout);
    card.chip().halt(dstat_bit::illegal_instruction);
    // The DMA flag 0x01 plus the SCSI flag 0x02. The first falls when DSTAT is read, the second
    // when SSTAT0 is.
    EXPECT_EQ(card.get(ISTAT), 0x03);
    EXPECT_EQ(card.get(DSTAT), 0x83);  // both DMA causes, raised while the first was unread
    EXPECT_EQ(card.get(ISTAT), 0x02);  // the SCSI cause is still pending
    EXPECT_EQ(card.get(SSTAT0), 0x20);
    EXPECT_EQ(card.get(SSTAT0), 0x00);
    EXPECT_EQ(card.get(ISTAT), 0x00);
}

TEST(Siop, StartsAtDspOnceItsTopByteIsWritten) {
    Card card;
    const uint8_t bytes[] = {0x78, 0x56, 0x34, 0x12};
    for (int k = 0; k < 3; ++k) {
        card.set(uint8_t(DSP + k), bytes[k]);
        EXPECT_FALSE(card.chip().running()) << "after byte " << k;
    }
    card.set(DSP + 3, bytes[3]);
    EXPECT_TRUE(card.chip().running());
    EXPECT_EQ(card.chip().start_address(), 0x12345678u);
}

TEST(Siop, ManualStartWaitsForTheStartBit) {
    Card card;
    card.set(DMODE, 0x01);
    card.set32(DSP, 0x00020000);
    EXPECT_FALSE(card.chip().running());
    // Single step 0x10 plus start 0x04; only the mode bit stays in the register.
    card.set(DCNTL, 0x14);
    EXPECT_TRUE(card.chip().running());
    EXPECT_EQ(card.chip().start_address(), 0x00020000u);
    EXPECT_TRUE(card.chip().single_step_mode());
    EXPECT_EQ(card.get(DCNTL), 0x10);  // the start bit reads back 0

    card.set32(DSP, 0x00030000);  // a second start while running is ignored
    card.set(DCNTL, 0x04);
    // The start address is latched at the start, while the DSP register goes on taking writes, so
    // the two now differ.
    EXPECT_EQ(card.chip().start_address(), 0x00020000u);
    EXPECT_EQ(card.chip().reg32(DSP), 0x00030000u);
}

TEST(Siop, AbortStopsARunningScriptAndFlagsAnIdleChip) {
    Card card;
    card.set(DCNTL, 0x04);
    ASSERT_TRUE(card.chip().running());
    // The abort bit 0x80 reads back until it is written to 0, here beside the DMA flag 0x01. DSTAT
    // reports the abort separately, as 0x10.
    card.set(ISTAT, 0x80);
    EXPECT_FALSE(card.chip().running());
    EXPECT_EQ(card.get(ISTAT), 0x81);
    card.set(ISTAT, 0x00);
    EXPECT_EQ(card.get(ISTAT), 0x01);  // the abort is cleared; its cause waits in DSTAT
    EXPECT_EQ(card.get(DSTAT), 0x90);
    EXPECT_EQ(card.get(ISTAT), 0x00);

    card.set(ISTAT, 0x80);  // idle: flagged the same way
    card.set(ISTAT, 0x00);
    EXPECT_EQ(card.get(DSTAT), 0x90);
}

TEST(Siop, AStartWhileAbortIsStillRequestedStopsAtOnce) {
    Card card;
    card.set(ISTAT, 0x80);
    // Takes the first abort's cause, so the 0x90 below can only come from the start. The abort
    // request itself survives this read.
    EXPECT_EQ(card.get(DSTAT), 0x90);
    card.set(DCNTL, 0x04);
    EXPECT_FALSE(card.chip().running());
    EXPECT_EQ(card.get(DSTAT), 0x90);
}

TEST(Siop, SigpIsSetAndClearedByIstatWrites) {
    Card card;
    card.set(ISTAT, 0x20);
    EXPECT_EQ(card.get(ISTAT), 0x20);
    EXPECT_EQ(card.get(DSTAT), 0x80);  // SIGP is no stop cause
    card.set(ISTAT, 0x00);
    EXPECT_EQ(card.get(ISTAT), 0x00);
}

TEST(Siop, SoftwareResetHoldsEveryRegisterAtPowerUpUntilReleased) {
    Card card;
    // Gives the reset something to wipe; on a card still at power-up the zeros below would prove
    // nothing.
    card.set(SCID, 0x01);
    card.set(SCNTL1, 0x10);  // connected
    card.set(ISTAT, 0x20);
    card.chip().push_scsi_fifo(0x33);
    card.set(DCNTL, 0x04);
    ASSERT_TRUE(card.chip().running());

    card.set(DCNTL, 0x01);
    EXPECT_FALSE(card.chip().running());
    EXPECT_TRUE(card.chip().held_in_reset());
    EXPECT_EQ(card.get(SCID), 0x80);
    EXPECT_EQ(card.get(ISTAT), 0x00);  // off the bus, SIGP gone
    EXPECT_EQ(card.get(CTEST3), 0x00);
    EXPECT_EQ(card.get(DCNTL), 0x01);
    card.set(SCID, 0x02);    // ignored while held
    // DMODE is 0, so without the hold this write would start the chip.
    card.set(DSP + 3, 0x01); // and starts nothing
    EXPECT_EQ(card.get(SCID), 0x80);
    EXPECT_FALSE(card.chip().running());

    card.set(DCNTL, 0x00);
    EXPECT_FALSE(card.chip().held_in_reset());
    card.set(SCID, 0x02);
    EXPECT_EQ(card.get(SCID), 0x02);
    EXPECT_EQ(card.get(DSTAT), 0x80);  // a reset is no stop cause
}

TEST(Siop, ScsiResetDropsTheConnectionAndIsSeenAsReceived) {
    Card card;
    card.set(SCNTL1, 0x10);
    EXPECT_EQ(card.get(ISTAT), istat_bit::connected);
    card.chip().push_scsi_fifo(0x44);
    card.set(DCNTL, 0x04);

    card.set(SCNTL1, 0x18);
    EXPECT_FALSE(card.chip().running());
    EXPECT_EQ(card.get(SCNTL1), 0x08);  // RST still driven, no longer connected
    EXPECT_EQ(card.get(SSTAT1), 0x02);  // the RST line as it is now
    EXPECT_EQ(card.get(ISTAT), istat_bit::scsi_interrupt);
    EXPECT_EQ(card.get(CTEST3), 0x00);  // the SCSI FIFO is emptied
    // This read clears the cause, so the 0 after the next write shows that RST raises it on its
    // rising edge, not while it is held.
    EXPECT_EQ(card.get(SSTAT0), 0x02);
    card.set(SCNTL1, 0x08);  // held, no new edge
    EXPECT_EQ(card.get(SSTAT0), 0x00);
    card.set(SCNTL1, 0x00);
    EXPECT_EQ(card.get(SSTAT1), 0x00);
    EXPECT_EQ(card.get(DSTAT), 0x80);  // a SCSI cause leaves DSTAT alone
}

TEST(Siop, Ctest3PopsTheScsiFifoAndSstat2CountsIt) {
    Card card;
    for (uint8_t b : {0x11, 0x22, 0x33}) card.chip().push_scsi_fifo(b);
    // The count sits in the high nibble: three bytes give 0x30, and the one left after two pops
    // gives 0x10. Popping an empty FIFO returns 0 and leaves the count at 0.
    EXPECT_EQ(card.get(SSTAT2), 0x30);
    EXPECT_EQ(card.get(CTEST3), 0x11);
    EXPECT_EQ(card.get(CTEST3), 0x22);
    EXPECT_EQ(card.get(SSTAT2), 0x10);
    EXPECT_EQ(card.get(CTEST3), 0x33);
    EXPECT_EQ(card.get(CTEST3), 0x00);
    EXPECT_EQ(card.get(SSTAT2), 0x00);
}

TEST(Siop, MastersTheBusOnlyThroughItsCascadedChannel) {
    Card card;
    EXPECT_FALSE(card.chip().bus_granted());
    // Channel 5 (1 inside the second controller) to cascade mode, then unmasked.
    card.machine.port_write(0xD6, 0xD9);
    EXPECT_FALSE(card.chip().bus_granted());  // still masked since power-up
    // The low two bits pick the channel, and a clear bit 2 unmasks it; 0x05 would mask it again.
    card.machine.port_write(0xD4, 0x01);
    EXPECT_TRUE(card.chip().bus_granted());
    card.machine.port_write(0xD0, 0x04);      // the whole controller disabled
    EXPECT_FALSE(card.chip().bus_granted());
}

TEST(Siop, NoCardAnswersAboveTheFirstMegabyte) {
    // Machine is used directly because Card's addresses assume the default segment. 0xF900 * 16 +
    // 0x7E00 = 0x100E00.
    MachineSettings settings;
    settings.card_segment = 0xF900;  // would put the block at 0x100E00
    Machine machine(settings);
    machine.mem_write(0x100E00 + SCID, 0x01);
    EXPECT_EQ(machine.mem_read(0x100E00 + SCID), 0xFF);
    EXPECT_EQ(machine.port_read(base_port + SCID), 0x80);  // untouched, and its ports still answer
}

} // namespace
} // namespace zintu::sim
