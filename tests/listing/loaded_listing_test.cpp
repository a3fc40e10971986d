// The loaded listing as the debugger reads and patches it: texts, code addresses, the
// line of a script address, and the 8-byte and 3-character patches.
#include <gtest/gtest.h>

#include "listing/listing_fixture.h"
#include "listing/loaded_listing.h"

namespace zintu::test {
namespace {

// 1 a value, 2 data, 3 a label, 4 the instruction it labels, 5 another, 6 a short
// text, 7 END OF SCRIPTS.
Listing small_script() {
    // The three instructions take 8 bytes each, two words of four, so their addresses run 0, 8,
    // 0x10. The label has the address of the instruction after it, and the two-letter text is
    // shorter than the three characters a text patch writes.
    Listing l;
    l.plain("ABSOLUTE fixed = 0x1234");
    l.data("00000010", "buf = {1, 2, 3, 4}");
    l.data("00000000", "loop:");
    l.code("00000000", "98080000", "00000001", "INT 1");
    l.code("00000008", "80080000", "00000000", "JUMP loop");
    l.code("00000010", "98080000", "00000002", "ab");
    return l;
}

class LoadedListing : public ListingTest {
protected:
    // If this ASSERT fails, the test body is not run, so the tests can rely on seven lines being
    // there.
    void SetUp() override { ASSERT_EQ(load(small_script()), 1) << window_text(); }
};

TEST_F(LoadedListing, TextsAndCodeAddressesOfTheLines) {
    // The qualified name is needed: inside the fixture, plain line_text would find ListingTest's
    // static helper, which reads memory directly and returns a std::string.
    EXPECT_STREQ(zintu::line_text(4), "INT 1");
    EXPECT_STREQ(zintu::line_text(7), "END OF SCRIPTS");
    EXPECT_TRUE(line_code_address(1).is_null());
    EXPECT_EQ(line_code_address(3), line_code_address(4));  // the label and its instruction
    EXPECT_EQ(line_code_address(5).physical(), line_code_address(4).physical() + 8);
    // Lines count from 1 to 7, so 0 and 8 are the nearest numbers outside. They give an empty text
    // and a null address instead of a neighbour's data.
    for (uint16_t outside : {uint16_t(0), uint16_t(8), uint16_t(1999), uint16_t(0xFFFF)}) {
        EXPECT_STREQ(zintu::line_text(outside), "") << outside;
        EXPECT_TRUE(line_code_address(outside).is_null()) << outside;
    }
}

struct AddressCase {
    const char* name;
    // 64 bits wide, so that both the negative offset -8 and the absolute 0xFF020018 fit.
    int64_t from_line4;  // the value as an offset from line 4's code; or, below, absolute
    bool absolute;
    uint16_t line;
};

class LineOfAddress : public LoadedListing, public ::testing::WithParamInterface<AddressCase> {};

TEST_P(LineOfAddress, FindsTheFirstLineWithThatCodeFromTheStart) {
    const AddressCase& c = GetParam();
    ASSERT_EQ(line_code_address(5).physical(), 0x20018u);  // the layout the absolute cases name
    uint32_t value = c.absolute ? uint32_t(c.from_line4) : uint32_t(line_code_address(4).physical() + c.from_line4);
    EXPECT_EQ(line_of_address(value), c.line) << std::hex << value;
}

INSTANTIATE_TEST_SUITE_P(
    Listing, LineOfAddress,
    ::testing::Values(AddressCase{"LabelLineBeforeItsInstruction", 0, false, 3},
                      AddressCase{"NextInstruction", 8, false, 5},
                      AddressCase{"EndOfScripts", 24, false, 7},
                      AddressCase{"InsideAnInstruction", 4, false, 0},
                      AddressCase{"DataBeforeTheStartLine", -8, false, 0},
                      AddressCase{"PastTheCode", 0x100, false, 0},
                      AddressCase{"ZeroAfterAnAbort", 0, true, 0},
                      // Outside the image, even where the low 16 bits name a line's code.
                      AddressCase{"SameOffsetBelowTheImage", 0x00010018, true, 0},
                      AddressCase{"SameOffsetInTheTableArea", 0x00030018, true, 0},
                      AddressCase{"HighBitsSet", 0xFF020018, true, 0},
                      AddressCase{"SameOffsetInTheImage", 0x00020018, true, 5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoadedListing, CodeWordsAreReadAndWrittenLeastSignificantByteFirst) {
    FarPtr at = line_code_address(4);
    uint32_t words[2] = {};
    ASSERT_TRUE(read_code_words(at, words));
    EXPECT_EQ(words[0], 0x98080000u);
    EXPECT_EQ(words[1], 0x00000001u);
    const uint32_t planted[2] = {0x11223344, 0x55667788};
    ASSERT_TRUE(write_code_words(at, planted));
    EXPECT_EQ(memory(at.physical(), 8), (std::vector<uint8_t>{0x44, 0x33, 0x22, 0x11, 0x88, 0x77, 0x66, 0x55}));
}

TEST_F(LoadedListing, CodePatchesStayInTheCodeAreaAndTheTableArea) {
    // Texts are stored downwards, so the last line's text is the lowest and marks the end of the
    // room for code. Eight bytes from lowest_text - 7 would overwrite its first byte; from
    // lowest_text - 8 they end just below it. It is fetched before the fill wipes the texts.
    uint16_t lowest_text = listing.line_text[listing.line_count].offset;
    const FarPtr refused[] = {
        FarPtr{},                                               // no code
        FarPtr{script_image_segment, uint16_t(lowest_text - 7)},  // would reach the texts
        FarPtr{script_image_segment, 0xFFFC},                   // would pass the segment's end
        FarPtr{table_area_segment, uint16_t(table_area_size - 4)},
        FarPtr{0x4000, 0},                                      // nobody's memory
    };
    fill_memory(image_physical, 0x10000, 0xEE);
    // The 16 extra bytes would show a write running past the table area's end.
    fill_memory(table_physical, table_area_size + 16, 0xEE);
    const uint32_t words[2] = {0, 0};
    uint32_t read[2] = {1, 1};
    for (const FarPtr& at : refused) {
        EXPECT_FALSE(write_code_words(at, words)) << at.segment << ":" << at.offset;
        EXPECT_FALSE(read_code_words(at, read));
    }
    EXPECT_EQ(read[0], 1u);
    // ASSERT stops at the first changed byte instead of reporting up to 65536 of them.
    for (uint8_t b : memory(image_physical, 0x10000)) ASSERT_EQ(b, 0xEE);
    for (uint8_t b : memory(table_physical, table_area_size + 16)) ASSERT_EQ(b, 0xEE);
    // The last places that are accepted come after the scan, because these writes put zeros among
    // the 0xEE bytes.
    EXPECT_TRUE(write_code_words(FarPtr{script_image_segment, uint16_t(lowest_text - 8)}, words));
    EXPECT_TRUE(write_code_words(FarPtr{table_area_segment, uint16_t(table_area_size - 8)}, words));
}

// The head comes without a terminator, so the returned count says how much of it is valid. For
// "ab" only two characters may be replaced: a third would overwrite the terminator and run the
// text into "JUMP loop", which is stored right above it.
TEST_F(LoadedListing, TextHeadsNeverPassTheTerminator) {
    char head[3] = {};
    EXPECT_EQ(read_text_head(4, head), 3);
    EXPECT_EQ(std::string(head, 3), "INT");
    write_text_head(4, "***", 3);
    EXPECT_STREQ(zintu::line_text(4), "*** 1");

    EXPECT_EQ(read_text_head(6, head), 2);
    EXPECT_EQ(std::string(head, 2), "ab");
    write_text_head(6, "***", 3);
    EXPECT_STREQ(zintu::line_text(6), "**");
    EXPECT_STREQ(zintu::line_text(5), "JUMP loop");  // the line stored above it is untouched

    EXPECT_EQ(read_text_head(0, head), 0);
    EXPECT_EQ(read_text_head(8, head), 0);
    write_text_head(8, "***", 3);  // nothing to write to
}

TEST_F(ListingTest, WithoutCodeEndOfScriptsIsStillFoundByItsAddress) {
    Listing l;
    l.plain("; only a comment");
    ASSERT_EQ(load(l), 1);
    ASSERT_EQ(listing.start_line, 0);
    EXPECT_EQ(line_of_address(line_code_address(2).physical()), 2);
    EXPECT_EQ(line_of_address(0), 0);
}

} // namespace
} // namespace zintu::test
