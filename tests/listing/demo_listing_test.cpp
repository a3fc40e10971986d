// The example listing in data/: it loads cleanly, its code lies where its addresses
// say, and every address word it holds becomes the physical address it names.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "listing/listing_fixture.h"

namespace zintu::test {
namespace {

class DemoListing : public ListingTest {
protected:
    void SetUp() override { ASSERT_EQ(load_file(std::string(ZINTU_DATA_DIR) + "/DEMO.LIS"), 1) << window_text(); }

    // The first line whose text begins with this.
    static int line_of(const std::string& start) {
        for (int n = 1; n <= listing.line_count; ++n)
            if (line_text(n).compare(0, start.size(), start) == 0) return n;
        ADD_FAILURE() << "no line begins with " << start;
        return 0;
    }
    static uint32_t word(int n, int k) { return word_at(FarPtr{script_image_segment, uint16_t(code_offset(n) + 4 * k)}); }
    static std::vector<uint8_t> bytes_at(uint32_t physical, uint32_t size) { return memory(physical, size); }
};

TEST_F(DemoListing, LoadsWithItsStatistics) {
    EXPECT_EQ(window_row(3).substr(0, 31), "64K mem was avail, script uses ");
    EXPECT_EQ(window_row(4), "code starts at SEG=2000 OFF=" + window_row(4).substr(28));
    EXPECT_EQ(line_text(listing.line_count), "END OF SCRIPTS");
    EXPECT_EQ(listing.start_line, line_of("start:"));
    EXPECT_EQ(last_load.table_open, 0);
    EXPECT_EQ(last_load.brace_open, 0);
}

TEST_F(DemoListing, CodeLiesWhereItsAddressFieldsSay) {
    // The compiler counted code addresses from the start label; the loader lays the
    // code out densely from there, so each line's address field is its offset.
    std::ifstream file(std::string(ZINTU_DATA_DIR) + "/DEMO.LIS");
    uint32_t start = physical_of_line(listing.start_line);
    int n = 0, checked = 0;
    for (std::string raw; std::getline(file, raw) && raw[0] != '-';) {
        if (++n < listing.start_line || raw.size() < 13 || raw[5] == ' ') continue;
        uint32_t address = uint32_t(std::stoul(raw.substr(5, 8), nullptr, 16));
        EXPECT_EQ(physical_of_line(n), start + address) << "line " << n << ": " << raw;
        ++checked;
    }
    EXPECT_EQ(n + 1, listing.line_count);
    EXPECT_GT(checked, 30);
    EXPECT_EQ(physical_of_line(listing.line_count), start + 0xD4);  // END OF SCRIPTS
}

TEST_F(DemoListing, DirectMovesPointAtTheirBytes) {
    struct Move {
        const char* source;
        const char* declaration;
        std::vector<uint8_t> bytes;
    };
    const Move moves[] = {
        {"MOVE 1, identify_msg", "identify_msg", {0x80}},
        {"MOVE 6, inquiry_cdb", "inquiry_cdb", {0x12, 0x00, 0x00, 0x00, 0x24, 0x00}},
        {"MOVE 10, read_cdb", "read_cdb", {0x28, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00}},
        {"MOVE 1, scsi_status", "EXTERN scsi_status", {0xFF}},
        {"MOVE 1, message_in", "message_in", {0xFF}},
    };
    for (const Move& m : moves) {
        int n = line_of(m.source);
        uint32_t target = word(n, 1);
        EXPECT_EQ(target, physical_of_line(line_of(m.declaration))) << m.source;
        EXPECT_EQ(bytes_at(target, uint32_t(m.bytes.size())), m.bytes) << m.source;
        EXPECT_EQ(word(n, 0) & 0xFFFFFF, m.bytes.size()) << m.source;  // the move's count
    }
}

TEST_F(DemoListing, TableHoldsTheSelectEntryAndTheBuffers) {
    EXPECT_EQ(listing.line_code_addr[line_of("TABLE disk_table")], (FarPtr{table_area_segment, 0}));
    // The select takes its entry from the table: its offset in the low 24 bits.
    int select = line_of("SELECT ATN FROM disk_select");
    FarPtr entry = listing.line_code_addr[line_of("disk_select")];
    ASSERT_EQ(entry.segment, table_area_segment);
    EXPECT_EQ(word(select, 0), 0x47000000u | entry.offset);
    EXPECT_EQ(table_word(entry.offset), 0x00010000u);  // the ID bit of target 0 in bits 23-16

    struct Buffer {
        const char* move;
        const char* declaration;
        uint32_t count;
    };
    for (const Buffer& b : {Buffer{"MOVE FROM inquiry_data", "inquiry_data", 36}, Buffer{"MOVE FROM block_data", "block_data", 512}}) {
        uint32_t offset = word(line_of(b.move), 1);
        EXPECT_EQ(table_word(offset), b.count) << b.move;
        EXPECT_EQ(table_word(offset + 4), physical_of_line(line_of(b.declaration))) << b.move;
    }
}

TEST_F(DemoListing, ScriptFindsTheTableAreaThroughSrtcha) {
    uint32_t srtcha = 0;
    for (const char* source : {"MOVE 0x00 TO SRTCHA0", "MOVE 0x00 TO SRTCHA1", "MOVE 0x03 TO SRTCHA2", "MOVE 0x00 TO SRTCHA3"}) {
        uint32_t w1 = word(line_of(source), 0);
        ASSERT_EQ(w1 & 0xFF0000FFu, 0x78000000u) << source;  // register := data
        uint32_t byte = (w1 >> 16 & 0x7F) - 0x10;            // SRTCHA is at 0x10-0x13
        ASSERT_LT(byte, 4u) << source;
        srtcha |= (w1 >> 8 & 0xFF) << (8 * byte);
    }
    EXPECT_EQ(srtcha, table_physical);
}

TEST_F(DemoListing, JumpsAndTheMemoryMoveAreRelocated) {
    uint32_t bad_status = physical_of_line(line_of("bad_status:"));
    int first_jump = line_of("JUMP bad_status");
    EXPECT_EQ(word(first_jump, 1), bad_status);
    EXPECT_EQ(word(line_of("INT 0x00000002"), 0), 0x98080000u);
    // Relative alternatives of the table-indirect selects stay relative: to reselected:.
    uint32_t reselected = physical_of_line(line_of("reselected:"));
    for (int n = listing.start_line; n < listing.line_count; ++n) {
        if (line_text(n).rfind("SELECT", 0) != 0) continue;
        EXPECT_EQ(physical_of_line(n) + 8 + word(n, 1), reselected) << n;
    }
    int copy = line_of("MOVE MEMORY 36, inquiry_data, inquiry_copy");
    EXPECT_EQ(word(copy, 0), 0xC0000024u);
    EXPECT_EQ(word(copy, 1), physical_of_line(line_of("inquiry_data")));
    EXPECT_EQ(word(copy, 2), 0x00040000u);  // ABSOLUTE: kept as it is
    EXPECT_EQ(physical_of_line(copy + 1), physical_of_line(copy) + 12);
}

} // namespace
} // namespace zintu::test
