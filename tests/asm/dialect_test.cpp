// The forms driver scripts are written in: names that spell words of the language, the
// directives, the host's names and placeholders, and the warnings for moves and jumps
// that would go wrong. Each form with the words it assembles to.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "asm/assembler.h"

namespace zintu::test {
namespace {

// The words of the listing line whose source text is `line`, as the listing shows them.
std::string words_of(const std::string& listing, const std::string& line) {
    // Finds the row by its source text and cuts out the columns before it. The first matching row
    // wins, so the line a case asks for should not occur earlier in its source with other words.
    std::istringstream in(listing);
    for (std::string l; std::getline(in, l);) {
        // Column 15 holds the first digit of the first word. C to F there marks an instruction of
        // three words, which pushes the source text 9 columns to the right, from 33 to 42.
        size_t text = l.size() > 15 && l[15] >= 'C' && l[15] <= 'F' ? 42 : 33;
        // The words run from column 15 to the blank before the text: 33 - 16 = 17 characters for
        // two words, 42 - 16 = 26 for three. A blank at column 15 means that the line places
        // nothing, and gives "". The size check comes first because substr throws when it starts
        // past the end.
        if (l.size() > text && l.substr(text) == line) return l.size() > 15 && l[15] != ' ' ? l.substr(15, text - 16) : "";
    }
    // Differs from "", so a case that expects no words cannot pass because its line was not found.
    return "(no such line)";
}

// One accepted form and its words. The source must assemble without errors, but it may give
// warnings, which this table does not look at.
struct DialectCase {
    const char* name;
    std::string source;
    // Written as the listing shows it, without the line end. That can differ from the source: the
    // row with a byte order mark looks for plain "INT 2".
    std::string line;   // the line whose words are checked
    std::string words;  // as the listing shows them
};

void PrintTo(const DialectCase& c, std::ostream* os) { *os << c.name; }

// Some words worked out: JUMP REL(reselect) stands at 0 and ends at 8, so the way back to 0 is -8,
// written FFFFFFF8. A literal SCSI ID becomes a bit, so 5 gives 1 << 5 = 20 in the ID byte, while
// an ABSOLUTE is the byte itself, so 0x05 stays 05. An EXTERN value is not known here and leaves
// zeros in its place. A name that spells a register or phase is passed over where the language's
// own meaning fits.
const DialectCase dialect_cases[] = {
    // Names that spell a word of the language.
    {"label_reselect", "reselect:\nJUMP REL(reselect)\n", "JUMP REL(reselect)", "80880000 FFFFFFF8"},
    {"label_select", "select:\nINT 1\nJUMP select\n", "JUMP select", "80080000 00000000"},
    {"data_status", "status = {0}\nMOVE 1, status, WHEN STATUS\n", "MOVE 1, status, WHEN STATUS", "0B000001 00000000"},
    {"table_entry_cmd", "TABLE t\ncmd = 6{0}\nMOVE FROM cmd, WHEN CMD\n", "MOVE FROM cmd, WHEN CMD", "1A000000 00000000"},
    {"absolute_msg_in_as_offset", "ABSOLUTE MSG_IN = 8\nMOVE FROM MSG_IN, WHEN MSG_IN\n", "MOVE FROM MSG_IN, WHEN MSG_IN",
     "1F000000 00000008"},
    {"absolute_disconnect_as_vector", "ABSOLUTE DISCONNECT = 4\nINT DISCONNECT\n", "INT DISCONNECT", "98080000 00000004"},
    {"label_named_rel", "rel:\nJUMP rel\n", "JUMP rel", "80080000 00000000"},
    {"register_keeps_its_meaning", "ABSOLUTE SFBR = 3\nMOVE SFBR TO SRTCHA0\n", "MOVE SFBR TO SRTCHA0", "6A100000 00000000"},
    {"phase_keeps_its_meaning", "ABSOLUTE STATUS = 9\nx:\nJUMP x, WHEN STATUS\n", "JUMP x, WHEN STATUS", "830B0000 00000000"},
    // Directives.
    {"arch", "ARCH 2\nINT 1\n", "INT 1", "98080000 00000001"},
    {"proc_is_a_label", "PROC disk_script:\nINT 1\nJUMP disk_script\n", "JUMP disk_script", "80080000 00000000"},
    {"proc_then_its_label_is_one_label", "PROC disk_script:\ndisk_script:\nINT 1\nJUMP disk_script\n", "JUMP disk_script",
     "80080000 00000000"},
    {"proc_without_colon_then_its_label", "PROC disk_script\n    disk_script:\nINT 1\nJUMP disk_script\n", "JUMP disk_script",
     "80080000 00000000"},
    {"entry_indented_in_lower_case", "x:\n    entry x\nINT 1\n", "    entry x", ""},
    {"extern_without_value_as_address", "EXTERN buffer\nx:\nMOVE 4, buffer, WHEN DATA_IN\n", "MOVE 4, buffer, WHEN DATA_IN",
     "09000004 00000000"},
    {"external_after_the_code", "x:\nMOVE 4, buffer, WHEN DATA_IN\nEXTERNAL buffer\n", "MOVE 4, buffer, WHEN DATA_IN",
     "09000004 00000000"},
    {"external_as_vector", "EXTERNAL code\nINT code\n", "INT code", "98080000 00000000"},
    {"absolute_after_the_code_as_a_value", "x:\nABSOLUTE k = 7\nINT k\n", "INT k", "98080000 00000007"},
    // Instruction forms.
    {"nop", "NOP\n", "NOP", "80000000 00000000"},
    {"disconnect", "DISCONNECT\n", "DISCONNECT", "48000000 00000000"},
    {"move_from_a_number", "MOVE FROM 8, WHEN DATA_IN\n", "MOVE FROM 8, WHEN DATA_IN", "19000000 00000008"},
    {"select_from_an_absolute", "ABSOLUTE k = 0x10\nx:\nSELECT ATN FROM k, REL(x)\n", "SELECT ATN FROM k, REL(x)",
     "47000010 FFFFFFF8"},
    {"select_from_without_rel", "ABSOLUTE k = 0\nx:\nSELECT ATN FROM k, x\n", "SELECT ATN FROM k, x", "43000000 00000000"},
    {"select_literal_is_a_target_id", "x:\nSELECT ATN 5, x\n", "SELECT ATN 5, x", "41200000 00000000"},
    {"select_absolute_is_the_id_field", "ABSOLUTE id = 0x05\nx:\nSELECT ATN id, x\n", "SELECT ATN id, x", "41050000 00000000"},
    {"select_external_id", "EXTERN id\nx:\nSELECT id, REL(x)\n", "SELECT id, REL(x)", "44000000 FFFFFFF8"},
    {"reselect", "ABSOLUTE id = 0x02\nx:\nRESELECT id, REL(x)\n", "RESELECT id, REL(x)", "44020000 FFFFFFF8"},
    {"call_an_absolute", "ABSOLUTE fragment = 0x200\nCALL fragment\n", "CALL fragment", "88080000 00000200"},
    {"jump_an_external", "EXTERN elsewhere\nJUMP elsewhere, IF CMD\n", "JUMP elsewhere, IF CMD", "820A0000 00000000"},
    {"count_zero", "a = {1}\nMOVE 0, a, WHEN CMD\n", "MOVE 0, a, WHEN CMD", "0A000000 00000000"},
    {"count_absolute_zero", "ABSOLUTE n = 0\na = {1}\nMOVE n, a, WHEN CMD\n", "MOVE n, a, WHEN CMD", "0A000000 00000000"},
    {"count_external", "EXTERN n\na = {1}\nMOVE n, a, WHEN CMD\n", "MOVE n, a, WHEN CMD", "0A000000 00000000"},
    {"if_comma_and_mask", "x:\nJUMP x, IF 0x20, AND MASK 0x0F\n", "JUMP x, IF 0x20, AND MASK 0x0F", "800C0F20 00000000"},
    {"if_not_comma_and_mask", "x:\nJUMP x, IF NOT 0x20, AND MASK 0x0F\n", "JUMP x, IF NOT 0x20, AND MASK 0x0F",
     "80040F20 00000000"},
    {"and_mask_without_comma", "RETURN, WHEN 0x01 AND MASK 0xFE\n", "RETURN, WHEN 0x01 AND MASK 0xFE", "900DFE01 00000000"},
    {"upper_case_hex", "INT 0X1F\n", "INT 0X1F", "98080000 0000001F"},
    {"slashes_comment", "INT 1 // done\n", "INT 1 // done", "98080000 00000001"},
    {"byte_order_mark", "\xEF\xBB\xBFINT 2\n", "INT 2", "98080000 00000002"},
    {"utf8_text_in_a_comment", "INT 1 ; caf\xC3\xA9\n", "INT 1 ; caf\xC3\xA9", "98080000 00000001"},
};

class Dialect : public ::testing::TestWithParam<DialectCase> {};

TEST_P(Dialect, AssemblesToItsWords) {
    const DialectCase& c = GetParam();
    assembler::Assembly a = assembler::assemble(c.source);
    // Any error leaves the listing empty, so the test stops here with the diagnostic instead of
    // failing below with a missing line.
    ASSERT_TRUE(a.errors.empty()) << a.errors[0].line << ":" << a.errors[0].column << ": " << a.errors[0].message;
    EXPECT_EQ(words_of(a.listing, c.line), c.words) << a.listing;
}

INSTANTIATE_TEST_SUITE_P(Forms, Dialect, ::testing::ValuesIn(dialect_cases),
                         [](const ::testing::TestParamInfo<DialectCase>& info) { return std::string(info.param.name); });

TEST(DialectListing, ArchIsRecordedPastTheEndAndTheWarningsCounted) {
    assembler::Assembly a = assembler::assemble("ARCH 2\na = {1}\nMOVE 0, a, WHEN CMD\n", true);
    ASSERT_TRUE(a.errors.empty());
    // The ARCH row comes after the totals, and the move of 0 bytes supplies the one warning they
    // count.
    const std::string end = std::string(79, '-') + "\nErrors: 0   Warnings: 1\nARCH 2\n";
    // The sizes are unsigned: with a listing shorter than end, the subtraction below would wrap
    // round and substr would throw.
    ASSERT_GE(a.listing.size(), end.size());
    EXPECT_EQ(a.listing.substr(a.listing.size() - end.size()), end);
    EXPECT_EQ(a.script.arch, 2u);
    EXPECT_TRUE(assembler::assemble("ARCH 2\nARCH 2\nINT 1\n").errors.empty());  // the same again is no conflict
}

// Reads the listing row by row, in the order of the source, so the getline calls must keep step
// with its five lines.
TEST(DialectListing, DirectivesCarryNoAddressAndPlaceNothing) {
    assembler::Assembly a = assembler::assemble("ARCH 8\nEXTERN e\nx:\n  ENTRY x\nINT 1\n");
    ASSERT_TRUE(a.errors.empty());
    std::istringstream in(a.listing);
    std::string l;
    for (const char* text : {"ARCH 8", "EXTERN e"}) {
        std::getline(in, l);
        // The 4 columns of the line number are taken from the row itself and so are not checked.
        // The 29 blanks after them cover the address and both words, up to the text at column 33.
        EXPECT_EQ(l, std::string(l.substr(0, 4)) + std::string(29, ' ') + text);
    }
    std::getline(in, l);  // x:
    std::getline(in, l);
    // Even after a label has opened the code, ENTRY shows no address.
    EXPECT_EQ(l.substr(4, 29), std::string(29, ' '));
    std::getline(in, l);
    EXPECT_EQ(l.substr(0, 33), "   5 00000000  98080000 00000001 ");  // the ENTRY took no room
}

// Tab stops are counted from the start of the source line, not of the listing row: "start:" ends
// at column 6, so its tab adds 2 blanks to reach 8, and "INT 1" ends at 13, so the next one adds 3
// to reach 16.
TEST(DialectListing, TabsAreWrittenAsBlanksToTheNextMultipleOfEight) {
    assembler::Assembly a = assembler::assemble("start:\tINT 1\t; one\n\tJUMP\tstart\n;\t\tx\ty\n");
    ASSERT_TRUE(a.errors.empty());
    EXPECT_EQ(a.listing.find('\t'), std::string::npos) << a.listing;
    std::istringstream in(a.listing);
    std::string l;
    for (const char* text : {"start:  INT 1   ; one", "        JUMP    start", ";               x       y"}) {
        std::getline(in, l);
        // substr(33) throws on a shorter row, so the test stops here first.
        ASSERT_GE(l.size(), 33u);
        EXPECT_EQ(l.substr(33), text);
    }
    // The listing's text assembles to itself.
    EXPECT_EQ(assembler::assemble("start:  INT 1   ; one\n        JUMP    start\n;               x       y\n").listing,
              a.listing);
}

// One accepted source and its first warning. The sound forms, with "" as their warning, guard
// against a check that warns too readily.
struct WarningCase {
    const char* name;
    std::string source;
    std::string warning;  // LINE:COLUMN: message, or "" for none
};

void PrintTo(const WarningCase& c, std::ostream* os) { *os << c.name; }

// The checks compare ends: 2 bytes at a + 3 end at 5, past the 4 bytes of a. INT fills 0 to 7, so
// a jump to x + 4 lands inside it, while x + 8 is the next instruction. A label at the very end is
// accepted although no instruction follows it. With PTR the 512 bytes are not measured against p,
// which holds only the 4 bytes of the address.
const WarningCase warning_cases[] = {
    {"count_zero", "a = {1}\nMOVE 0, a, WHEN CMD\n",
     "2:6: a block move of 0 bytes: the chip stops on it unless the host patches its count"},
    {"count_absolute_zero", "ABSOLUTE n = 0\na = {1}\nx:\nMOVE n, a, WHEN CMD\n",
     "4:6: a block move of 0 bytes: the chip stops on it unless the host patches its count"},
    {"move_past_its_definition", "a = {1, 2}\nMOVE 4, a, WHEN CMD\n", "2:9: a move of 4 bytes at 'a' runs past its 2 bytes"},
    {"move_past_with_an_offset", "a = 4{0}\nMOVE 2, a + 3, WHEN CMD\n", "2:9: a move of 2 bytes at 'a' + 3 runs past its 4 bytes"},
    {"memory_move_past_its_source", "a = {1}\nb = 4{0}\nMOVE MEMORY 2, a, b\n", "3:16: a move of 2 bytes at 'a' runs past its 1 bytes"},
    {"jump_into_an_instruction", "x:\nINT 1\nJUMP x + 4\n", "3:6: JUMP to 4, which is not the start of an instruction"},
    {"call_past_the_script", "CALL 0x100\n", "1:6: CALL to 256, which is not the start of an instruction"},
    {"select_from_without_rel", "ABSOLUTE k = 0\nx:\nSELECT ATN FROM k, x\n",
     "3:20: the debugger's loader leaves this alternative address unrelocated: write REL(x) to run it in Zintu"},
    // Sound forms that look alike.
    {"list_over_two_lines_moved_whole", "a = {1, 2,\n     3}\nMOVE 3, a, WHEN CMD\n", ""},
    {"pointer_move", "p = {0, 0, 0, 0}\nMOVE 512, PTR p, WHEN DATA_IN\n", ""},
    {"table_entry_moved", "TABLE t\nb = 4{0}\nMOVE FROM b, WHEN DATA_IN\n", ""},
    {"jump_to_a_label_at_the_end", "JUMP done\ndone:\n", ""},
    {"jump_relative_to_an_instruction", "x:\nINT 1\nJUMP REL(x + 8)\n", ""},
};

class Warning : public ::testing::TestWithParam<WarningCase> {};

TEST_P(Warning, IsGivenAndTheListingStillWritten) {
    const WarningCase& c = GetParam();
    assembler::Assembly a = assembler::assemble(c.source);
    ASSERT_TRUE(a.errors.empty()) << a.errors[0].message;
    // A warning never holds the listing back, unlike an error.
    EXPECT_FALSE(a.listing.empty());
    // Only the first warning is compared, but for the rows that expect "" any warning at all is a
    // failure.
    std::string first = a.warnings.empty() ? ""
                                           : std::to_string(a.warnings[0].line) + ":" + std::to_string(a.warnings[0].column) +
                                                 ": " + a.warnings[0].message;
    EXPECT_EQ(first, c.warning);
}

INSTANTIATE_TEST_SUITE_P(Snippets, Warning, ::testing::ValuesIn(warning_cases),
                         [](const ::testing::TestParamInfo<WarningCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace zintu::test
