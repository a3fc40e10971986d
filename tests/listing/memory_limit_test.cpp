// The 64 KiB limit: code growing up from offset 0 and text down from 0xFFFE never
// meet, and nothing is written beyond the free space, however the listing ends there.
#include <gtest/gtest.h>

#include "listing/listing_fixture.h"

namespace zintu::test {
namespace {

constexpr uint8_t untouched = 0xA5;
constexpr uint32_t around = 64;  // bytes checked on either side of the program's areas

class MemoryLimit : public ListingTest {
protected:
    // Marks the image, the table area and the bytes around them, so that any write shows.
    void SetUp() override {
        fill_memory(image_physical - around, 0x10000 + table_area_size + 2 * around, untouched);
    }

    void expect_64k_message() const {
        EXPECT_EQ(window_row(2), "Error...");
        EXPECT_EQ(window_row(3), "Zintu 64k limit on .LIS file was exceeded");
        EXPECT_EQ(window_row(4), "File load could not complete");
    }

    // Nothing between the code area and the lowest text, nor above the pool, nor
    // around the image and the table area, was written.
    void expect_free_space_untouched() const {
        uint32_t low = listing.emit_ptr.offset;
        uint32_t high = listing.line_text[listing.line_count].offset;
        ASSERT_LE(low, high);
        for (uint32_t o = low; o < high; ++o) ASSERT_EQ(image_byte(o), untouched) << "offset " << std::hex << o;
        EXPECT_EQ(image_byte(0xFFFE), untouched);
        EXPECT_EQ(image_byte(0xFFFF), untouched);
        for (uint8_t b : memory(image_physical - around, around)) EXPECT_EQ(b, untouched);
        for (uint8_t b : memory(table_physical, table_area_size + around)) EXPECT_EQ(b, untouched);
    }
};

std::string filler_text(uint32_t bytes) { return "fill = " + std::to_string(bytes) + "{0xEE}"; }

// A probe line written after a first line of `bytes` repeated bytes.
struct Probe {
    char kind;        // M memory move, I instruction, D definition, R repeat, L label
    uint32_t needed;  // bytes it writes from the aligned point (emit_ptr to a multiple of 4, plus 4)
};

std::string probe_text(char kind, int pad) {
    std::string tail(size_t(pad), ';');
    switch (kind) {
    case 'M': return "MOVE MEMORY 4, 0, 0" + tail;
    case 'I': return "INT 0" + tail;
    case 'D': return "d = {1}" + tail;
    case 'R': return "d = 20{7}" + tail;
    default: return "here:" + tail;
    }
}

Listing probe_listing(char kind, uint32_t bytes, int pad) {
    Listing l;
    l.data("00000000", filler_text(bytes));
    std::string text = probe_text(kind, pad);
    if (kind == 'M') l.move("00000000", "C0000004", "00000000", "00000000", text);
    else if (kind == 'I') l.code("00000000", "98080000", "00000000", text);
    else l.data("00000000", text);
    return l;
}

// The first line's size and the probe's padding that leave exactly `free` bytes from the
// aligned point up to the probe's stored text.
bool find_layout(char kind, int free, uint32_t& bytes, int& pad) {
    for (pad = 0; pad < 4; ++pad) {
        uint32_t probe_size = uint32_t(probe_text(kind, pad).size()) + 1;
        for (bytes = 65000; bytes < 65535; ++bytes) {
            int64_t lowest = 0xFFFE - int64_t(filler_text(bytes).size() + 1) - probe_size;
            int64_t aligned = ((8 + bytes) & ~3u) + 4;
            if (lowest - aligned == free) return true;
        }
    }
    return false;
}

struct LimitCase {
    const char* name;
    Probe probe;
    int free;
};

class WriteNearTheTextPool : public MemoryLimit, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(WriteNearTheTextPool, IsWrittenWholeOrNotAtAll) {
    const LimitCase& c = GetParam();
    uint32_t bytes = 0;
    int pad = 0;
    ASSERT_TRUE(find_layout(c.probe.kind, c.free, bytes, pad));
    uint32_t aligned = ((8 + bytes) & ~3u) + 4;
    bool fits = c.free >= int(c.probe.needed);

    EXPECT_EQ(load(probe_listing(c.probe.kind, bytes, pad)), 0);
    expect_64k_message();
    EXPECT_EQ(listing.line_count, 2);  // no END OF SCRIPTS: no room was left for it
    EXPECT_EQ(line_text(1), filler_text(bytes));
    EXPECT_EQ(line_text(2), probe_text(c.probe.kind, pad));
    if (fits) {
        EXPECT_EQ(listing.emit_ptr.offset, aligned + c.probe.needed);
    } else {
        EXPECT_LE(listing.emit_ptr.offset, aligned + (c.probe.kind == 'D' || c.probe.kind == 'R' ? 4 : 0));
    }
    if (c.probe.kind == 'I' || c.probe.kind == 'M') {
        EXPECT_EQ(listing.line_code_addr[2].is_null(), !fits);
        if (fits) {
            EXPECT_EQ(image_byte(aligned + 3), c.probe.kind == 'I' ? 0x98 : 0xC0);
        }
    }
    expect_free_space_untouched();
}

INSTANTIATE_TEST_SUITE_P(MemoryLimit, WriteNearTheTextPool,
                         ::testing::Values(LimitCase{"MemoryMoveOneShort", {'M', 12}, 11},
                                           LimitCase{"MemoryMoveExactly", {'M', 12}, 12},
                                           LimitCase{"MemoryMoveWithEightFree", {'M', 12}, 8},
                                           LimitCase{"InstructionOneShort", {'I', 8}, 7},
                                           LimitCase{"InstructionExactly", {'I', 8}, 8},
                                           LimitCase{"AddressWordOneShort", {'D', 5}, 3},
                                           LimitCase{"DataByteOneShort", {'D', 5}, 4},
                                           LimitCase{"DefinitionExactly", {'D', 5}, 5},
                                           LimitCase{"RepeatOneShort", {'R', 24}, 23},
                                           LimitCase{"RepeatExactly", {'R', 24}, 24},
                                           LimitCase{"LabelAlignedPastTheText", {'L', 0}, -1},
                                           LimitCase{"LabelAlignedOntoTheText", {'L', 0}, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MemoryLimit, EndOfScriptsNeedsRoomForItsTextAndNineBytes) {
    // A probe with exactly 15 + 9 bytes left after it loads; one byte less does not.
    for (int spare : {24, 23}) {
        uint32_t bytes = 0;
        int pad = 0;
        ASSERT_TRUE(find_layout('I', 8 + spare, bytes, pad));
        uint16_t result = load(probe_listing('I', bytes, pad));
        EXPECT_EQ(result, spare == 24 ? 1 : 0) << spare;
        EXPECT_EQ(listing.line_count, spare == 24 ? 3 : 2) << spare;
        if (spare == 24) {
            EXPECT_EQ(listing.emit_ptr.offset, listing.line_text[3].offset);
            EXPECT_EQ(line_text(3), "END OF SCRIPTS");
        }
        expect_free_space_untouched();
        SetUp();  // a fresh mark for the next load
    }
}

TEST_F(MemoryLimit, TextPoolReachingTheCodeEndsTheLoad) {
    Listing l;
    l.data("00000000", filler_text(40000));
    for (int i = 0; i < 200; ++i) l.plain("; " + std::string(200, char('a' + i % 26)));
    EXPECT_EQ(load(l), 0);
    expect_64k_message();
    // Each comment line takes 203 bytes of the 25,500 or so left.
    uint32_t left = 0xFFFE - uint32_t(filler_text(40000).size() + 1) - 40008;
    EXPECT_EQ(listing.line_count, 1 + left / 203);
    EXPECT_GE(listing.line_text[listing.line_count].offset, listing.emit_ptr.offset);
    expect_free_space_untouched();
}

TEST_F(MemoryLimit, ARepeatCountBeyondAnyRoomWritesNothing) {
    for (const char* text : {"d = 70000{1}", "d = -1{1}", "d = 0xFFFFFFFF{2}"}) {
        SetUp();
        Listing l;
        l.data("00000000", text);
        EXPECT_EQ(load(l), 0) << text;
        expect_64k_message();
        EXPECT_EQ(listing.emit_ptr.offset, 8) << text;  // the address word only
        expect_free_space_untouched();
    }
}

} // namespace
} // namespace zintu::test
