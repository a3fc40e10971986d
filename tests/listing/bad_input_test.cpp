// Listings that are damaged or are no listings at all: each loads as the steps make of
// it or fails with a message, and never writes outside the image and the table area.
#include <gtest/gtest.h>

#include <random>

#include "listing/listing_fixture.h"

namespace zintu::test {
namespace {

constexpr uint8_t mark = 0x5C;
constexpr uint32_t around = 256;

class BadInput : public ListingTest {
protected:
    void SetUp() override { fill_memory(image_physical - around, 0x10000 + table_area_size + 2 * around, mark); }

    // Whatever was loaded, the code stayed below the text and nothing was written
    // outside the program's two areas.
    void expect_within_bounds() const {
        EXPECT_LE(listing.line_count, 1999);
        EXPECT_LE(listing.emit_ptr.offset, listing.line_text[listing.line_count].offset);
        EXPECT_LE(last_load.table_ptr.offset, table_area_size);
        for (uint8_t b : memory(image_physical - around, around)) ASSERT_EQ(b, mark);
        for (uint8_t b : memory(image_physical + 0xFFFE, 2)) ASSERT_EQ(b, mark);
        for (uint8_t b : memory(table_physical + table_area_size, around)) ASSERT_EQ(b, mark);
    }
};

TEST_F(BadInput, BinaryFilesLoadAsWhatTheirBytesSay) {
    std::mt19937 random(7);
    for (int round = 0; round < 8; ++round) {
        std::string content(size_t(20000 + round * 5000), '\0');
        for (char& c : content) c = char(random());
        if (round % 2 == 1) content.replace(0, 4, "   1");  // gets past the first line's number
        SetUp();
        uint16_t result = load_text(content);
        EXPECT_LE(result, 1);
        expect_within_bounds();
    }
}

// Lines of listing-like pieces in random columns: numbers, words, keywords, braces.
std::string scrambled_listing(std::mt19937& random, int lines) {
    static const char* const pieces[] = {
        "00000010", "98080000", "C0000004", "0E000004", "80080000", "4A000000", "c000", "TABLE t", "EXTERN e",
        "EXTERNAL", "ABSOLUTE a", "ID{1,", "= {", "= 9{", "}", "\\", ",", ";", ":", "=", "PTR ", "x", "7", "0x",
        "\t", " ", "        ", "-", "\r"};
    std::string s;
    for (int n = 1; n <= lines; ++n) {
        std::string line = (n < 10 ? "   " : n < 100 ? "  " : " ") + std::to_string(n);
        int count = int(random() % 14);
        for (int i = 0; i < count; ++i) line += pieces[random() % (sizeof pieces / sizeof *pieces)];
        s += line + "\n";
    }
    return s;
}

TEST_F(BadInput, ScrambledListingsStayInBounds) {
    std::mt19937 random(11);
    for (int round = 0; round < 60; ++round) {
        SetUp();
        uint16_t result = load_text(scrambled_listing(random, 40 + round * 30));
        EXPECT_LE(result, 1);
        expect_within_bounds();
        if (HasFatalFailure()) return;
    }
}

TEST_F(BadInput, OneHugeLineIsReadInPieces) {
    EXPECT_EQ(load_text(std::string(1 << 20, 'x')), 1);  // not numbered: the first piece only
    EXPECT_EQ(listing.line_count, 2);
    EXPECT_EQ(line_text(1), std::string(221, 'x'));
    EXPECT_EQ(load_text("   1" + std::string(1 << 20, ' ') + "\n"), 1);
    EXPECT_EQ(listing.line_count, 3);
    expect_within_bounds();
}

TEST_F(BadInput, HugeOrSignedLineNumbersAreUnexpected) {
    EXPECT_EQ(load_text("99999999999999999999999                                text\n"), 1);
    EXPECT_EQ(listing.line_count, 2);
    EXPECT_EQ(load_text("+1\n"), 1);
    EXPECT_EQ(listing.line_count, 2);
    EXPECT_EQ(window_row(2), "Sorry Charlie ...");
}

TEST_F(BadInput, TabsAreNotExpanded) {
    // With tabs for blanks the address still stands at column 5, but column 15 is
    // blank and nothing reaches column 33: a definition line without a definition.
    EXPECT_EQ(load_text("\t1\t00000010\td = {1}\n"), 1);
    EXPECT_EQ(line_text(1), "");
    EXPECT_EQ(code_offset(1), 0u);
    EXPECT_EQ(code_offset(2), 0u);
    EXPECT_EQ(listing.start_line, 0);
}

TEST_F(BadInput, LowerCaseHexadecimalIsRead) {
    Listing l;
    l.data("0000001a", "x = {0xab, 0XCD}");  // 0X is no prefix: octal, no digits
    l.code("00000000", "0e000001", "0000001c", "MOVE 1, x+2, WHEN MSG_OUT");
    l.code("00000008", "c0000001", "0000001c", "MOVE MEMORY 1, x+2, x");
    ASSERT_EQ(load(l), 1);
    EXPECT_EQ(image_word(4), 0x1Au);
    EXPECT_EQ(image_byte(8), 0xAB);
    EXPECT_EQ(image_byte(9), 0x00);
    EXPECT_EQ(image_word(code_offset(2)), 0x0E000001u);
    EXPECT_EQ(image_word(code_offset(2) + 4), physical_of_line(1) + 2);
    EXPECT_EQ(image_word(code_offset(3) + 4), 0x1Cu);  // a lower-case first digit: no class
}

struct TruncatedCase {
    const char* name;
    const char* words;  // from column 15
};

class TruncatedInstruction : public BadInput, public ::testing::WithParamInterface<TruncatedCase> {};

TEST_P(TruncatedInstruction, FailsTheLoadNamingTheLine) {
    Listing l;
    l.code("00000000", "98080000", "00000001", "INT 1");
    l.raw("   2 00000008  " + std::string(GetParam().words) + "\n");
    l.code("00000010", "98080000", "00000002", "INT 2");
    EXPECT_EQ(load(l), 0);
    EXPECT_EQ(window_row(2), "Error...");
    EXPECT_EQ(window_row(3), "Line 2: an instruction word is not 8 hex digits");
    EXPECT_EQ(window_row(4), "File load could not complete");
    EXPECT_EQ(listing.line_count, 2);
    EXPECT_TRUE(listing.line_code_addr[2].is_null());
    EXPECT_EQ(listing.emit_ptr.offset, 12);  // nothing of line 2 was written
    expect_within_bounds();
}

INSTANTIATE_TEST_SUITE_P(BadInput, TruncatedInstruction,
                         ::testing::Values(TruncatedCase{"FirstWordShort", "9808"},
                                           TruncatedCase{"NoSecondWord", "98080000"},
                                           TruncatedCase{"SecondWordShort", "98080000 0000"},
                                           TruncatedCase{"BlankInAWord", "9808 000 00000001 INT"},
                                           TruncatedCase{"TabInsteadOfAWord", "\t98080000 00000001"},
                                           TruncatedCase{"MemoryMoveWithoutThirdWord", "C0000004 00000000"},
                                           TruncatedCase{"ThirdWordShort", "C0000004 00000000 0000"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BadInput, ListingCutInTheMiddleOfABraceList) {
    Listing l;
    l.data("00000010", "x = {1, 2,");
    l.plain("3,");
    ASSERT_EQ(load(l), 1);
    EXPECT_EQ(last_load.brace_open, 1);
    EXPECT_EQ(image_byte(10), 3);
    EXPECT_EQ(code_offset(3), 11u);  // END OF SCRIPTS after the bytes so far
    expect_within_bounds();
}

TEST_F(BadInput, ListingCutInTheMiddleOfATable) {
    Listing l;
    l.plain("TABLE t");
    l.data("00000000", "a = {1, 2}, \\");
    ASSERT_EQ(load(l), 1);
    EXPECT_EQ(last_load.table_open, 1);
    EXPECT_EQ(table_word(0), 2u);
    EXPECT_EQ(table_word(4), physical_of_line(2));
    EXPECT_EQ(line_text(3), "END OF SCRIPTS");
    expect_within_bounds();
}

TEST_F(BadInput, ControlCharactersAndNulsInALine) {
    std::string line = "   1 00000010                    x = {1, 2}";
    line[36] = '\0';  // the C string ends here: "x =" and nothing after it
    EXPECT_EQ(load_text(line + "\n   2\x01\x02\x7F\n"), 1);
    EXPECT_EQ(listing.line_count, 3);
    EXPECT_EQ(image_word(4), 0x10u);  // the address word of "x =" with its value part cut
    expect_within_bounds();
}

} // namespace
} // namespace zintu::test
