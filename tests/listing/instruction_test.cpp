// Instruction lines: byte order, classes and the relocation of their address words.
#include <gtest/gtest.h>

#include "listing/listing_fixture.h"

namespace zintu::test {
namespace {

using Instructions = ListingTest;

// Declarations before the script's start that the operands below refer to.
Listing declarations() {
    Listing l;
    l.plain("ABSOLUTE fixed = 0x1234");                      // 1: a plain value
    l.data("00000010", "buf = {1, 2, 3, 4, 5, 6, 7, 8}");    // 2: address word 0x10 at 4, bytes at 8
    l.data("00000020", "EXTERN ext");                         // 3: a name nothing follows
    l.plain("EXTERNAL ev = {9}");                             // 4: address word 0 at 20, byte at 24
    return l;
}
constexpr int instruction_line = 5;
constexpr uint32_t script_start = image_physical + 28;  // 25 rounded down to 24, plus 4
constexpr uint32_t buf_data = image_physical + 8;
constexpr uint32_t ev_data = image_physical + 24;

// Both words are given as the hex text of the listing; expected is the second word after the load
// has relocated it.
struct RelocationCase {
    const char* name;
    const char* w1;
    const char* w2;
    const char* source;
    uint32_t expected;
};

class Relocation : public ListingTest, public ::testing::WithParamInterface<RelocationCase> {};

// The two assertions on the start line and its address guard the constants: if declarations()
// changes, they fail first instead of every expected value looking wrong.
TEST_P(Relocation, SecondWordInTheImage) {
    const RelocationCase& c = GetParam();
    Listing l = declarations();
    l.code("00000000", c.w1, c.w2, c.source);
    ASSERT_EQ(load(l), 1) << window_text();
    ASSERT_EQ(listing.start_line, instruction_line);
    ASSERT_EQ(physical_of_line(instruction_line), script_start);
    EXPECT_EQ(image_word(28 + 4), c.expected) << std::hex << image_word(28 + 4);
    EXPECT_EQ(code_offset(instruction_line + 1), 36u);  // 8 bytes, whatever the class
}

// A name declared with data gives the data's address plus the distance of the word from the
// declaration's address field: for buf+6 that is 0x16 - 0x10 = 6, added to buf_data. A name that
// is not found counts from the script's start instead, so 0x30 becomes script_start + 0x30.
// Numbers, ABSOLUTE names and relative addresses stay as they are. The near misses, such as BUF
// and buffer, use 0x30 so that their result cannot be mistaken for a match with buf.
INSTANTIATE_TEST_SUITE_P(
    Instructions, Relocation,
    ::testing::Values(
        // Jumps and calls: to the start, unless relative.
        RelocationCase{"AbsoluteJump", "80080000", "00000010", "JUMP there", script_start + 0x10},
        RelocationCase{"RelativeJump", "80880000", "00000010", "JUMP REL(there)", 0x10},
        // Block moves: by their first operand.
        RelocationCase{"NumberOperand", "0E000004", "00000400", "MOVE 4, 0x400, WHEN MSG_OUT", 0x400},
        RelocationCase{"DeclaredName", "0E000004", "00000010", "MOVE 4, buf, WHEN MSG_OUT", buf_data},
        RelocationCase{"DeclaredNamePlusOffset", "0E000002", "00000016", "MOVE 2, buf+6, WHEN MSG_OUT", buf_data + 6},
        RelocationCase{"IndirectDeclaredName", "2E000004", "00000010", "MOVE 4, buf", buf_data},
        RelocationCase{"ExternWithValue", "0E000001", "00000000", "MOVE 1, ev, WHEN MSG_OUT", ev_data},
        RelocationCase{"AbsoluteName", "0E000004", "00001234", "MOVE 4, fixed, WHEN MSG_OUT", 0x1234},
        RelocationCase{"UnknownName", "0E000004", "00000030", "MOVE 4, nowhere, WHEN MSG_OUT", script_start + 0x30},
        RelocationCase{"ExternWithoutValueNeverMatches", "0E000004", "00000030", "MOVE 4, ext", script_start + 0x30},
        RelocationCase{"NameIsCaseSensitive", "0E000004", "00000030", "MOVE 4, BUF, WHEN MSG_OUT",
                       script_start + 0x30},
        RelocationCase{"LongerNameIsAnother", "0E000004", "00000030", "MOVE 4, buffer, WHEN MSG_OUT",
                       script_start + 0x30},
        RelocationCase{"PtrPrefix", "0E000004", "00000010", "MOVE 4, PTR buf", buf_data},
        RelocationCase{"PtrPrefixesInAnyCase", "0E000004", "00000010", "MOVE 4,\tptr Ptr  buf, WHEN CMD", buf_data},
        RelocationCase{"NoOperand", "0E000004", "00000030", "MOVE 4", script_start + 0x30},
        // I/O instructions: their alternative address, unless relative or table-indirect.
        RelocationCase{"SelectAlternative", "41010000", "00000008", "SELECT ATN 0, there", script_start + 8},
        RelocationCase{"SelectTableIndirect", "43000000", "00000008", "SELECT ATN FROM t, there", 8},
        RelocationCase{"SelectRelative", "45010000", "00000008", "SELECT ATN 0, REL(there)", 8},
        // Classes without address words, and a first digit in lower case.
        RelocationCase{"TableMove", "19000000", "00000008", "MOVE FROM buf, WHEN DATA_IN", 8},
        RelocationCase{"Interrupt", "98080000", "00000010", "INT 0x10", 0x10},
        RelocationCase{"Return", "90080000", "00000010", "RETURN", 0x10},
        RelocationCase{"LowerCaseClass", "c0000004", "00000010", "MOVE MEMORY 4, buf, buf", 0x10}),
    [](const auto& info) { return std::string(info.param.name); });

// The first digit 9 picks a class whose second word is not relocated, so both words can be
// compared byte by byte. With no declarations the code starts at offset 4.
TEST_F(Instructions, WordsAreStoredLeastSignificantByteFirst) {
    Listing l;
    l.code("00000000", "91A2B3C4", "D5E6F708", "RETURN");
    ASSERT_EQ(load(l), 1);
    const uint8_t expected[] = {0xC4, 0xB3, 0xA2, 0x91, 0x08, 0xF7, 0xE6, 0xD5};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(image_byte(4 + i), expected[i]) << i;
}

// Both address words are resolved on their own: 0x12 - 0x10 = 2 gives buf_data + 2, while fixed is
// ABSOLUTE and keeps 0x1234. The words lie at 28, 32 and 36, so the next instruction stands at 40,
// not at 36 as after a two-word one.
TEST_F(Instructions, MemoryMoveTakesTwelveBytesAndBothOperands) {
    Listing l = declarations();
    l.move("00000000", "C0000004", "00000012", "00001234", "MOVE MEMORY 4, buf+2, fixed");
    l.code("0000000C", "98080000", "00000000", "INT 0");
    ASSERT_EQ(load(l), 1);
    EXPECT_EQ(line_text(instruction_line), "MOVE MEMORY 4, buf+2, fixed");  // from column 42
    EXPECT_EQ(image_word(28), 0xC0000004u);
    EXPECT_EQ(image_word(32), buf_data + 2);
    EXPECT_EQ(image_word(36), 0x1234u);
    EXPECT_EQ(code_offset(instruction_line + 1), 40u);
}

// The class is chosen by the character as written, so "c0000004" is handled as a two-word
// instruction: it takes 8 bytes, from 4 to 12, and its text is read from the column used for two
// words.
TEST_F(Instructions, LowerCaseFirstDigitKeepsTheShortTextColumn) {
    Listing l;
    l.code("00000000", "c0000004", "00000010", "the text");
    ASSERT_EQ(load(l), 1);
    EXPECT_EQ(line_text(1), "the text");
    EXPECT_EQ(image_word(4), 0xC0000004u);  // copied all the same
    EXPECT_EQ(code_offset(2), 12u);
}

// The name exists, but below the start line, so it is treated like an unknown one and its word is
// counted from the start. The offset is looked up with code_offset() because the bytes of late lie
// between the label and the instruction.
TEST_F(Instructions, OnlyDeclarationsBeforeTheStartCount) {
    Listing l;
    l.data("00000000", "start:");
    l.data("00000010", "late = {1}");
    l.code("00000000", "0E000001", "00000010", "MOVE 1, late, WHEN MSG_OUT");
    ASSERT_EQ(load(l), 1);
    ASSERT_EQ(listing.start_line, 1);
    EXPECT_EQ(image_word(code_offset(3) + 4), physical_of_line(1) + 0x10);
}

// Both declarations have the same address field, so the second word fits either and only the order
// of the search decides.
TEST_F(Instructions, TheFirstMatchingDeclarationWins) {
    Listing l;
    l.data("00000010", "twice = {1}");
    l.data("00000010", "twice = {2}");
    l.code("00000000", "0E000001", "00000010", "MOVE 1, twice, WHEN MSG_OUT");
    ASSERT_EQ(load(l), 1);
    EXPECT_EQ(image_word(code_offset(3) + 4), physical_of_line(1));
}

TEST_F(Instructions, DeclaredNameMayHoldCharactersThatEndAnOperand) {
    // The compare runs over equal characters first, so "a-b" is found whole.
    Listing l;
    l.data("00000010", "a-b = {1}");
    l.data("00000020", "a = {2}");
    l.code("00000000", "0E000001", "00000020", "MOVE 1, a-b, WHEN MSG_OUT");
    l.code("00000008", "0E000001", "00000020", "MOVE 1, a, WHEN MSG_OUT");
    ASSERT_EQ(load(l), 1);
    EXPECT_EQ(image_word(code_offset(3) + 4), physical_of_line(1) + 0x10);
    EXPECT_EQ(image_word(code_offset(4) + 4), physical_of_line(2));
}

// A comma normally ends an operand, so a search that cut the text there first would look for x and
// fall back to the script's start.
TEST_F(Instructions, NameWithACommaIsFoundWhole) {
    Listing l;
    l.data("00000010", "x,y = {1}");
    l.code("00000000", "0E000001", "00000010", "MOVE 1, x,y, WHEN MSG_OUT");
    ASSERT_EQ(load(l), 1);
    EXPECT_EQ(image_word(code_offset(2) + 4), physical_of_line(1));
}

// All address fields are 0, so nothing but the name can lead to the right data. Names such as v7,
// v70 and v77 begin alike, which would expose a match on a prefix.
TEST_F(Instructions, ManyDeclarationsEachResolveToTheirOwnData) {
    Listing l;
    const int names = 300;
    for (int i = 0; i < names; ++i) l.data("00000000", "v" + std::to_string(i) + " = {" + std::to_string(i % 256) + "}");
    for (int i = 0; i < names; i += 7) l.code("00000000", "0E000001", "00000000", "MOVE 1, v" + std::to_string(i) + ", WHEN CMD");
    ASSERT_EQ(load(l), 1) << window_text();
    int n = names + 1;
    for (int i = 0; i < names; i += 7, ++n) {
        uint32_t target = image_word(code_offset(n) + 4);
        EXPECT_EQ(target, physical_of_line(i + 1)) << i;
        // Reads through the relocated address itself. The byte holds the index modulo 256, so v294
        // must give 294 - 256 = 38.
        EXPECT_EQ(memory(target, 1)[0], i % 256) << i;
    }
}

// The jump's second word, 8, counts from begin at 12 and gives offset 20, where next stands. The
// instruction itself starts at 12, so that word is found at 16.
TEST_F(Instructions, JumpTargetsAreTakenFromTheFirstLabel) {
    Listing l;
    l.data("00000000", "x = {1}");
    l.data("00000000", "begin:");
    l.code("00000000", "80080000", "00000008", "JUMP next");
    l.data("00000008", "next:");
    l.code("00000008", "98080000", "00000000", "INT 0");
    ASSERT_EQ(load(l), 1);
    EXPECT_EQ(listing.start_line, 2);
    EXPECT_EQ(code_offset(2), 12u);  // after x's address word and byte, at 9: 8 + 4
    EXPECT_EQ(code_offset(4), 20u);  // later labels are not aligned
    EXPECT_EQ(image_word(16), physical_of_line(4));
}

} // namespace
} // namespace zintu::test
