// The example listing, loaded through the loader with the shipped reset file, runs on
// the simulated chip to its INT 1: INQUIRY data copied to 4000:0000, block 0 of the
// disk in its buffer.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "listing/listing_fixture.h"
#include "sim/engine/siop.h"

namespace zintu::test {
namespace {

using namespace sim::siop_offset;

class DemoRun : public ListingTest {
protected:
    void SetUp() override {
        std::ifstream reset(std::string(ZINTU_DATA_DIR) + "/zt00.rst");
        std::stringstream text;
        text << reset.rdbuf();
        write_file("zt00.rst", text.str());  // the shipped reset: it cascades DMA channel 5
        for (uint32_t k = 0; k < 512; ++k) block0[k] = uint8_t(k ^ 0x5A);
        h.machine().disk().storage().write_block(0, block0);
        ASSERT_EQ(load_file(std::string(ZINTU_DATA_DIR) + "/DEMO.LIS"), 1) << window_text();
    }

    static int line_of(const std::string& start) {
        for (int n = 1; n <= listing.line_count; ++n)
            if (line_text(n).compare(0, start.size(), start) == 0) return n;
        ADD_FAILURE() << "no line begins with " << start;
        return 0;
    }

    sim::Siop& chip() { return h.machine().siop(); }

    // DSP at the start line, started; then time until it stops.
    void run_from(uint32_t address) {
        chip().write(DMODE, 0x01);
        chip().set_reg32(DSP, address);
        chip().write(DCNTL, 0x04);
        for (int k = 0; k < 100 && chip().running(); ++k) h.machine().advance(100'000);
    }

    uint8_t block0[512];
};

TEST_F(DemoRun, RunsToItsInterruptOneWithTheDataInPlace) {
    ASSERT_TRUE(chip().bus_granted());
    fill_memory(0x40000, 36, 0xEE);
    run_from(physical_of_line(listing.start_line));
    ASSERT_FALSE(chip().running());
    EXPECT_EQ(chip().read(ISTAT), 0x01);
    EXPECT_EQ(chip().read(DSTAT), 0x84);
    EXPECT_EQ(chip().reg32(DSPS), 1u);
    EXPECT_EQ(chip().reg32(DSP), physical_of_line(line_of("INT 0x00000001")) + 8);

    std::vector<uint8_t> inquiry = memory(0x40000, 36);
    EXPECT_EQ(inquiry, memory(physical_of_line(line_of("inquiry_data")), 36));
    EXPECT_EQ(inquiry[0], 0x00);  // direct access
    EXPECT_EQ(inquiry[4], 31);    // 36 bytes in all
    EXPECT_EQ(memory(physical_of_line(line_of("block_data")), 512), std::vector<uint8_t>(block0, block0 + 512));
    EXPECT_EQ(memory(physical_of_line(line_of("EXTERN scsi_status")), 1)[0], 0x00);
    EXPECT_EQ(memory(physical_of_line(line_of("message_in")), 1)[0], 0x00);
}

TEST_F(DemoRun, ABadStatusTakesItsJumpToInterruptTwo) {
    // A READ(10) of a block beyond the disk ends in CHECK CONDITION.
    uint32_t cdb = physical_of_line(line_of("read_cdb"));
    fill_memory(cdb + 2, 1, 0x7F);
    run_from(physical_of_line(listing.start_line));
    ASSERT_FALSE(chip().running());
    // The move into DATA IN meets STATUS: a phase mismatch, not yet the bad status.
    EXPECT_EQ(chip().read(SSTAT0), 0x80);
    EXPECT_EQ(chip().read(DSTAT), 0x80);
    // Going on at the status move after it reaches INT 2.
    run_from(physical_of_line(line_of("MOVE FROM block_data") + 1));
    EXPECT_EQ(chip().read(DSTAT), 0x84);
    EXPECT_EQ(chip().reg32(DSPS), 2u);
}

} // namespace
} // namespace zintu::test
