/*
 * Checks the two hex readers against tables of texts: scan_hex, which reads a number of limited
 * width and moves a position along, and scan_far_address, which wants a segment, a colon and an
 * offset. The first field of a table row names its test.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "memory/hex_scan.h"

namespace zintu {
namespace {

struct HexCase {
    const char* name;
    const char* text;
    int width;
    std::optional<uint32_t> value;
    size_t end;  // where the scan stopped (unchanged when no number)
};

class ScanHex : public ::testing::TestWithParam<HexCase> {};

// The position starts at 0 and must stay there when no number is found, even if blanks were passed
// on the way.
TEST_P(ScanHex, ReadsAtMostWidthCharactersAfterTheBlanks) {
    const HexCase& c = GetParam();
    size_t pos = 0;
    EXPECT_EQ(scan_hex(c.text, &pos, c.width), c.value);
    EXPECT_EQ(pos, c.end);
}

// A sign or prefix uses up width. In "0x" with width 2 no room is left for a digit after the x, so
// the value is the 0 alone and the scan stops at 1, on the x.
INSTANTIATE_TEST_SUITE_P(Texts, ScanHex, ::testing::Values(
    HexCase{"two_digits", "5a", 2, 0x5A, 2},
    HexCase{"upper_case", "EF", 2, 0xEF, 2},
    HexCase{"width_cuts_the_digits", "12345", 4, 0x1234, 4},
    HexCase{"blanks_do_not_count", "   7f", 2, 0x7F, 5},
    HexCase{"one_digit_then_blank", "7 ", 2, 0x7, 1},
    HexCase{"stops_at_a_non_digit", "3g", 2, 0x3, 1},
    HexCase{"prefix_inside_the_width", "0x1f", 4, 0x1F, 4},
    HexCase{"prefix_without_room_for_a_digit", "0x", 2, 0x0, 1},
    HexCase{"minus_counts_in_the_width", "-1", 2, 0xFFFFFFFFu, 2},
    HexCase{"sign_alone", "- ", 2, std::nullopt, 0},
    HexCase{"blanks_only", "  ", 2, std::nullopt, 0},
    HexCase{"empty", "", 2, std::nullopt, 0},
    HexCase{"letters", "zz", 2, std::nullopt, 0},
    HexCase{"blank_then_beyond_the_width", " \t", 4, std::nullopt, 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct AddressCase {
    const char* name;
    const char* text;
    std::optional<FarPtr> address;
};

class ScanFarAddress : public ::testing::TestWithParam<AddressCase> {};

TEST_P(ScanFarAddress, NeedsBothNumbers) {
    EXPECT_EQ(scan_far_address(GetParam().text), GetParam().address);
}

// In 12345:0000 the segment takes 1234, and the 5 then stands where the colon must be. A segment
// of -1 scans as FFFFFFFF and keeps its low 16 bits.
INSTANTIATE_TEST_SUITE_P(Texts, ScanFarAddress, ::testing::Values(
    AddressCase{"full", "D000:0000", FarPtr{0xD000, 0}},
    AddressCase{"short_numbers_with_blanks", "b8  :  10", FarPtr{0xB8, 0x10}},
    AddressCase{"negative_segment_keeps_16_bits", "-1  :0000", FarPtr{0xFFFF, 0}},
    AddressCase{"trailing_text_ignored", "1000:0010xyz", FarPtr{0x1000, 0x10}},
    AddressCase{"segment_cut_at_four_characters", "12345:0000", std::nullopt},
    AddressCase{"no_colon", "1000 0010", std::nullopt},
    AddressCase{"no_segment", "    :0000", std::nullopt},
    AddressCase{"no_offset", "1000:    ", std::nullopt},
    AddressCase{"empty", "", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zintu
