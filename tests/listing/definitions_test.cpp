// Definition lines, brace lists, labels, externals, identifier words and tables.
#include <gtest/gtest.h>

#include "listing/listing_fixture.h"

namespace zintu::test {
namespace {

using Definitions = ListingTest;

// One definition line with address field 00000010 on an empty image.
struct DefinitionCase {
    // Becomes the last part of the test's name, so it must be unique and hold only characters
    // googletest accepts there.
    const char* name;
    const char* source;
    std::vector<uint8_t> data;  // the bytes after the address word at offset 4
    uint32_t result;            // the definition value
};

class Definition : public ListingTest, public ::testing::WithParamInterface<DefinitionCase> {};

// The address word of an empty image lies at 4, because the loader rounds the offset down to a
// multiple of four and adds 4. The line's own code address is 8, its first data byte, and not the
// address word.
TEST_P(Definition, BytesAfterTheAddressWordAndItsResult) {
    const DefinitionCase& c = GetParam();
    Listing l;
    l.data("00000010", c.source);
    ASSERT_EQ(load(l), 1) << window_text();
    EXPECT_EQ(image_word(4), 0x10u);
    EXPECT_EQ(code_offset(1), 8u);
    for (size_t i = 0; i < c.data.size(); ++i) EXPECT_EQ(image_byte(8 + uint32_t(i)), c.data[i]) << i;
    // Pins the number of bytes as well: one byte too many would move this line, though the loop
    // above would not notice it.
    EXPECT_EQ(code_offset(2), 8 + c.data.size());  // END OF SCRIPTS right after the data
    EXPECT_EQ(last_load.definition_value, c.result);
}

// A comma or a closing brace emits the value held at that moment. In "{1, 2, }" the commas emit 1
// and 2 and the brace emits the held 2 again, so the result is 3. In "{}" the held value is still
// the address field, 0x10. A lone "5" meets neither and is not emitted. Values are cut to a byte,
// so 300 becomes 300 - 256 = 44. When the text ends without a closing brace or backslash, the
// bytes stay but the result is 0.
INSTANTIATE_TEST_SUITE_P(
    Definitions, Definition,
    ::testing::Values(DefinitionCase{"BraceList", "name = {0x01, 0x02}", {0x01, 0x02}, 2},
                      DefinitionCase{"RepeatCount", "name = 4{0xFF}", {0xFF, 0xFF, 0xFF, 0xFF}, 4},
                      DefinitionCase{"LoneNumberIsNeverEmitted", "name = 5", {}, 0},
                      DefinitionCase{"ClosingBraceEmitsTheValueAgain", "name = {1, 2, }", {1, 2, 2}, 3},
                      DefinitionCase{"EmptyBracesEmitTheAddressField", "name = {}", {0x10}, 1},
                      DefinitionCase{"BackslashEnds", "name = 1, 2 \\ 3, 4", {1, 2}, 2},
                      DefinitionCase{"OtherNumberForms", "name = {-1, 017, 0b101, ?, 300}", {0xFF, 15, 5, 63, 44}, 5},
                      DefinitionCase{"SemicolonIsNoComment", "name = {1 ; two, 3}", {1, 3}, 2},
                      DefinitionCase{"EndOfTextCountsNothing", "name = 1, 2,", {1, 2}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// After x the next free offset is 9. The three lines without a value all take 9 as it is, without
// rounding, and so does the closing line, which proves that none of them moved the pointer.
TEST_F(Definitions, LinesWithoutValueGetTheCurrentCodeAddressAndEmitNothing) {
    Listing l;
    l.data("00000010", "x = {7}");  // word at 4, byte at 8
    l.data("00000000", "; only a comment");
    l.data("00000000", "just a name");
    l.plain("EXTERN outside");
    ASSERT_EQ(load(l), 1);
    for (int n = 2; n <= 4; ++n) EXPECT_EQ(code_offset(n), 9u) << n;
    EXPECT_EQ(code_offset(5), 9u);  // END OF SCRIPTS: nothing was emitted
}

// After x the pointer is at 9; the first label rounds it down to 8 and adds 4, giving 12. The
// second label and the instruction share that address, and the third label follows the 8
// instruction bytes at 20.
TEST_F(Definitions, TheFirstLabelStartsTheScriptAndAlignsLaterOnesDoNot) {
    Listing l;
    l.data("00000000", "x = {7}");
    l.data("00000000", "first:");
    l.data("00000000", "second:");
    l.code("00000000", "98080000", "00000000", "INT 0");
    l.data("00000008", "third:");
    ASSERT_EQ(load(l), 1);
    EXPECT_EQ(listing.start_line, 2);
    EXPECT_EQ(code_offset(2), 12u);
    EXPECT_EQ(code_offset(3), 12u);
    EXPECT_EQ(code_offset(4), 12u);
    EXPECT_EQ(code_offset(5), 20u);
    EXPECT_EQ(last_load.definition_value, 0u);
}

// Shows that the rule is not a plain round-up: 12 is already a multiple of four, yet the start
// moves on to 16.
TEST_F(Definitions, StartRuleMovesByFourFromAnAlignedPointer) {
    Listing l;
    l.data("00000000", "x = {1, 2, 3, 4}");  // word at 4, bytes 8-11: emit 12
    l.data("00000000", "start:");
    ASSERT_EQ(load(l), 1);
    EXPECT_EQ(code_offset(2), 16u);
}

// The second line has no address field, so it adds no address word and its bytes follow directly
// at 10. The final value is 2, for 3 and 4 only, although the list holds four bytes.
TEST_F(Definitions, BraceListOverTwoLinesCountsOnlyTheClosingLine) {
    Listing l;
    l.data("00000010", "list = {1, 2,");
    l.plain("3, 4}");
    ASSERT_EQ(load(l), 1);
    const uint8_t expected[] = {1, 2, 3, 4};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(image_byte(8 + i), expected[i]) << i;
    EXPECT_EQ(last_load.definition_value, 2u);
    EXPECT_EQ(last_load.brace_open, 0);
    EXPECT_EQ(code_offset(2), 10u);  // where its bytes went on
}

// The address field sends the closing line through the definition parser a second time. That pass
// emits nothing, but it replaces the count of 2 with 0 and the line's address 10 with 12.
TEST_F(Definitions, ClosingLineWithAnAddressFieldIsParsedAgainAndCountsZero) {
    Listing l;
    l.data("00000010", "list = {1, 2,");
    l.data("00000012", "3, 4}");
    ASSERT_EQ(load(l), 1);
    EXPECT_EQ(image_byte(10), 3);
    EXPECT_EQ(image_byte(11), 4);
    EXPECT_EQ(last_load.definition_value, 0u);
    EXPECT_EQ(code_offset(2), 12u);  // the second parse finds no '=' and takes emit_ptr
}

// The blank line neither closes the list nor emits a byte, so 2 lands right behind 1. The '='
// placed at column 32 does not show up in the stored text.
TEST_F(Definitions, ContinuationLineShorterThanTheEqualsColumn) {
    Listing l;
    l.data("00000010", "list = {1,");
    l.numbered("");  // nothing at all: column 32 becomes '=' on a line of blanks
    l.plain("2}");
    ASSERT_EQ(load(l), 1);
    EXPECT_EQ(image_byte(8), 1);
    EXPECT_EQ(image_byte(9), 2);
    EXPECT_EQ(line_text(2), "");
}

// A repeat count takes effect at the closing brace, as in "4{0xFF}", so a line that ends with a
// comma never reaches the point where 3 would count.
TEST_F(Definitions, RepeatCountAppliesWithinItsLineOnly) {
    Listing l;
    l.data("00000010", "list = 3{5,");
    l.plain("6}");
    ASSERT_EQ(load(l), 1);
    EXPECT_EQ(image_byte(8), 5);  // the pending 5 is emitted once by its comma
    EXPECT_EQ(image_byte(9), 6);  // the closing line has no repeat count
    EXPECT_EQ(code_offset(3), 10u);
    EXPECT_EQ(last_load.definition_value, 1u);
}

// The first pass puts the word at 4 and the byte at 8, leaving the pointer at 9. The second pass
// rounds to 8, adds 4 and writes both again at 12 and 16. The line's address is that of the second
// copy.
TEST_F(Definitions, ExternWithValueAndAddressFieldIsEmittedTwice) {
    Listing l;
    l.data("00000030", "EXTERN cell = {0xAB}");
    ASSERT_EQ(load(l), 1);
    EXPECT_EQ(image_word(4), 0x30u);
    EXPECT_EQ(image_byte(8), 0xAB);
    EXPECT_EQ(image_word(12), 0x30u);  // the second parse, as a definition line
    EXPECT_EQ(image_byte(16), 0xAB);
    EXPECT_EQ(code_offset(1), 16u);
    EXPECT_EQ(last_load.definition_value, 1u);
}

// The counterpart to the test above: with a blank address field there is no second pass, so the
// line keeps address 8 and the two bytes end at 10.
TEST_F(Definitions, ExternWithoutAddressFieldIsEmittedOnce) {
    Listing l;
    l.plain("EXTERNAL cell = {0xAB, 0xCD}");
    ASSERT_EQ(load(l), 1);
    EXPECT_EQ(image_word(4), 0u);  // a blank address field gives 0
    EXPECT_EQ(image_byte(8), 0xAB);
    EXPECT_EQ(image_byte(9), 0xCD);
    EXPECT_EQ(code_offset(1), 8u);
    EXPECT_EQ(code_offset(2), 10u);
}

struct IdentifierCase {
    const char* name;
    const char* source;
    // The packed value, which the loader leaves as the definition value instead of a byte count.
    uint32_t word;
};

class Identifier : public ListingTest, public ::testing::WithParamInterface<IdentifierCase> {};

// An identifier gets an address in the table area even though no TABLE line came before it. In the
// image only the address word at 4 is written, so the next line stands at 8.
TEST_P(Identifier, PacksItsFourFields) {
    Listing l;
    l.data("00000000", GetParam().source);
    ASSERT_EQ(load(l), 1);
    EXPECT_EQ(last_load.definition_value, GetParam().word) << std::hex << last_load.definition_value;
    EXPECT_EQ(listing.line_code_addr[1], (FarPtr{table_area_segment, 0}));
    EXPECT_EQ(code_offset(2), 8u);  // only its address word was emitted
}

// The fields are shifted by 24, 16, 8 and 0 bits and added, so a large field carries into its
// neighbour: 0x100 shifted by 8 is 0x10000, and adding 0x1FF gives 0x101FF. The second field loses
// the bits above its low 16 first, so 0x12345 becomes 0x23450000.
INSTANTIATE_TEST_SUITE_P(
    Definitions, Identifier,
    ::testing::Values(IdentifierCase{"Plain", "sel = ID{0x33, 0x01, 0x00, 0x00}", 0x33010000},
                      IdentifierCase{"AllFields", "sel = ID{1, 2, 3, 4}", 0x01020304},
                      IdentifierCase{"FieldsAreAddedNotMasked", "sel = ID{0, 0, 0x100, 0x1FF}", 0x000101FF},
                      IdentifierCase{"SecondFieldKeepsItsLow16Bits", "sel = ID{0, 0x12345, 0, 0}", 0x23450000},
                      IdentifierCase{"MissingFieldsAreZero", "sel = ID{7, 8", 0x07080000},
                      IdentifierCase{"NoBraceAtAll", "sel = ID", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// An entry takes 8 bytes: the byte count, then the physical address of the data. The backslash
// after a keeps the table open for b; b has none, which closes it, so c adds no entry and the
// pointer stays at 2 * 8 = 16.
TEST_F(Definitions, TableOfTwoEntries) {
    Listing l;
    l.plain("TABLE t");
    l.data("00000000", "a = {1, 2}, \\");
    l.data("00000002", "b = {3}");
    l.data("00000003", "c = {4}");  // after the table
    ASSERT_EQ(load(l), 1);
    EXPECT_EQ(listing.line_code_addr[1], (FarPtr{table_area_segment, 0}));
    EXPECT_EQ(table_word(0), 2u);
    EXPECT_EQ(table_word(4), physical_of_line(2));
    EXPECT_EQ(code_offset(2), 8u);
    EXPECT_EQ(table_word(8), 1u);
    EXPECT_EQ(table_word(12), physical_of_line(3));
    EXPECT_EQ(last_load.table_open, 0);
    EXPECT_EQ(last_load.table_ptr.offset, 16);
}

// The packed word stands where a data entry has its count, and the line's address points at the
// entry itself rather than into the image. It also fills a whole 8-byte slot, so y begins at 16.
// The backslash counts here because it comes before the semicolon.
TEST_F(Definitions, IdentifierEntryInATable) {
    Listing l;
    l.plain("TABLE t");
    l.data("00000000", "x = {5}, \\");
    l.data("00000000", "sel = ID{0x33, 0x01, 0x00, 0x00}, \\ ; ID bits");
    l.data("00000000", "y = {6}");
    ASSERT_EQ(load(l), 1);
    EXPECT_EQ(table_word(8), 0x33010000u);
    EXPECT_EQ(listing.line_code_addr[3], (FarPtr{table_area_segment, 8}));
    EXPECT_EQ(table_word(16), 1u);
    EXPECT_EQ(table_word(20), physical_of_line(4));
}

// Only the entry for a is made, so the pointer stops at 8 and b is loaded as an ordinary
// definition.
TEST_F(Definitions, BackslashAfterTheCommentDoesNotContinueTheTable) {
    Listing l;
    l.plain("TABLE t");
    l.data("00000000", "a = {1} ; \\");
    l.data("00000000", "b = {2}");
    ASSERT_EQ(load(l), 1);
    EXPECT_EQ(last_load.table_ptr.offset, 8);
    EXPECT_EQ(table_word(0), 1u);
}

TEST_F(Definitions, TablesFollowOneAnotherAndStartOnAMultipleOfFour) {
    Listing l;
    l.plain("TABLE t1");
    l.data("00000000", "a = {1}");
    l.plain("TABLE t2");
    l.data("00000000", "b = {2, 3}");
    ASSERT_EQ(load(l), 1);
    EXPECT_EQ(listing.line_code_addr[3], (FarPtr{table_area_segment, 8}));
    EXPECT_EQ(table_word(8), 2u);
    EXPECT_EQ(table_word(12), physical_of_line(4));
}

// The entry keeps the address of the opening line, where the data begins, while its count comes
// from the closing line.
TEST_F(Definitions, BraceListInATableCountsOnlyItsClosingLine) {
    Listing l;
    l.plain("TABLE t");
    l.data("00000000", "a = {1, 2,");
    l.plain("3}");
    ASSERT_EQ(load(l), 1);
    EXPECT_EQ(table_word(0), 1u);  // the opening line's two bytes are not counted
    EXPECT_EQ(table_word(4), physical_of_line(2));
    EXPECT_EQ(last_load.table_open, 0);
}

// The keyword needs a character after it. Without one the line gets no address, and the definition
// below it makes no entry.
TEST_F(Definitions, TableKeywordAtTheEndOfTheTextOpensNoTable) {
    Listing l;
    l.plain("TABLE");
    l.data("00000000", "a = {1}");
    ASSERT_EQ(load(l), 1);
    EXPECT_TRUE(listing.line_code_addr[1].is_null());
    EXPECT_EQ(last_load.table_ptr.offset, 0);
}

// The table entry leaves the image pointer at 9, so the address word of e goes to 12 and its byte
// to 16.
TEST_F(Definitions, KeywordsInAnyCaseAfterBlanksAndTabs) {
    Listing l;
    l.plain(" \ttable t");
    l.data("00000000", "a = {1}");
    l.plain("\tExtern e = {2}");
    ASSERT_EQ(load(l), 1);
    EXPECT_EQ(last_load.table_ptr.offset, 8);
    EXPECT_EQ(code_offset(3), 16u);  // after its address word at 12
}

// Builds one TABLE line and the given number of entries, each but the last continued by a
// backslash, so entry k, counted from 1, is on line k + 1.
Listing table_of(int entries) {
    Listing l;
    l.plain("TABLE big");
    for (int i = 0; i < entries; ++i) l.data("00000000", i + 1 < entries ? "e = {1}, \\" : "e = {1}");
    return l;
}

TEST_F(Definitions, TableAreaHolds128Entries) {
    ASSERT_EQ(load(table_of(128)), 1) << window_text();
    EXPECT_EQ(last_load.table_ptr.offset, 1024);
    EXPECT_EQ(table_word(1016), 1u);
    EXPECT_EQ(table_word(1020), physical_of_line(129));
}

TEST_F(Definitions, The129thEntryFailsTheLoadAndWritesNothingPastTheArea) {
    // The pattern must be in place before the load, so that a write past the end shows up as a
    // changed byte.
    fill_memory(table_physical + table_area_size, 64, 0x5A);
    EXPECT_EQ(load(table_of(129)), 0);
    EXPECT_EQ(window_row(2), "Error...");
    EXPECT_EQ(window_row(3), "Zintu 128 entry limit on TABLE data was exceeded");
    EXPECT_EQ(window_row(4), "File load could not complete");
    EXPECT_EQ(listing.line_count, 130);  // the failing line stays, without END OF SCRIPTS
    EXPECT_EQ(last_load.table_ptr.offset, 1024);
    for (uint8_t b : memory(table_physical + table_area_size, 64)) EXPECT_EQ(b, 0x5A);
}

} // namespace
} // namespace zintu::test
