// What the assembler says about wrong source: one snippet per fault, with the exact
// diagnostic, and no listing whenever there is any error.
#include <gtest/gtest.h>

#include <string>

#include "asm/assembler.h"

namespace zintu::test {
namespace {

using assembler::assemble;

// Assembles the source and writes its first error as LINE:COLUMN: message, the form the table
// below uses. Later errors are dropped, so a test that cares about their number has to look at
// Assembly::errors itself.
std::string first_error(const std::string& source) {
    assembler::Assembly a = assemble(source);
    // front() on an empty vector is undefined, and this text can match no expected diagnostic: a
    // snippet that wrongly assembles shows up as a plain mismatch.
    if (a.errors.empty()) return "(no error)";
    const assembler::Diagnostic& d = a.errors.front();
    return std::to_string(d.line) + ":" + std::to_string(d.column) + ": " + d.message;
}

// Joins the copies without a separator, so the line must bring its own \n. With times at 0 the
// result is empty.
std::string repeated(const std::string& line, int times) {
    std::string s;
    for (int i = 0; i < times; ++i) s += line;
    return s;
}

std::string table_of(int entries) {
    std::string s = "TABLE t\n";
    for (int i = 1; i <= entries; ++i) s += "b" + std::to_string(i) + (i < entries ? " = {0}, \\\n" : " = {0}\n");
    return s;
}

// One faulty snippet and what it must report. Only the first error is compared, so keep a snippet
// small enough that the fault under test comes first: a second, unexpected error after it would go
// unnoticed.
struct ErrorCase {
    // Becomes part of the gtest name, so it may hold only letters, digits and underscores and must
    // differ from the other rows' names.
    const char* name;
    // A std::string rather than a literal, since some rows build their text with repeated or
    // table_of. The text includes its line ends, and control characters are written as escapes.
    std::string source;
    // Lines and columns count from 1. When something is missing, the column is where it should
    // have stood: "JUMP" alone gives 1:5, just past its four letters, while in "INT , IF CMD" the
    // 5 is the comma found in place of the vector.
    std::string diagnostic;  // LINE:COLUMN: message
};

// Some numbers are worked out by the assembler. REL() measures from the end of its instruction: x
// is 0, so x + 0x1000000 is 16777216, less the 8 bytes of the JUMP gives 16777208, past the limit
// of 8388607. A tab counts as the columns it fills: 28 tabs after ';' reach column 224, over the
// 221 allowed. A literal SCSI ID stops at 7, but an ABSOLUTE one is taken as the whole field and
// may go to 255. A memory move needs a count of at least 1, unlike a block move, where 0 brings a
// warning.
const ErrorCase error_cases[] = {
    // Mnemonics and operands.
    {"unknown_mnemonic", "start:\nMOVX 1, 2\n", "2:1: unknown instruction 'MOVX': did you mean MOVE?"},
    {"unknown_word", "start:\nFROB 1\n", "2:1: unknown instruction 'FROB': expected an instruction, a directive, 'name:' or 'name = ...'"},
    {"jump_without_target", "JUMP\n", "1:5: JUMP needs a target"},
    {"int_without_vector", "INT , IF CMD\n", "1:5: INT needs a vector, found ','"},
    {"select_without_alternative", "SELECT ATN 0\n", "1:13: SELECT needs ',' and an alternative address"},
    {"block_move_without_phase", "a = {1}\nMOVE 1, a\n", "2:10: a block move needs ', WHEN phase'"},
    {"block_move_without_address", "MOVE 1,\n", "1:8: MOVE needs an address"},
    {"set_without_signal", "SET\n", "1:4: SET needs ATN, ACK or TARGET"},
    {"wait_without_kind", "WAIT FOR_IT\n", "1:6: expected DISCONNECT or RESELECT after WAIT, found 'FOR_IT'"},
    {"trailing_words", "x:\nJUMP x, IF CMD again\n", "2:16: expected the end of the line, found 'again'"},
    // Names.
    {"undefined_name", "start:\nJUMP nowhere\n", "2:6: 'nowhere' is not defined"},
    {"doubly_defined_data", "a = {1}\na = {2}\n", "2:1: 'a' is already defined on line 1"},
    {"label_and_data_alike", "a = {1}\na:\n", "2:1: 'a' is already defined on line 1"},
    {"proc_label_at_another_address", "PROC a:\nINT 1\na:\n", "3:1: 'a' is already defined on line 1"},
    {"label_then_proc_of_its_name", "a:\nPROC a:\n", "2:6: 'a' is already defined on line 1"},
    {"loader_keyword_as_data_name", "table = {1}\n", "1:1: 'table' cannot be a name here: the loader takes TABLE at a line's start as its keyword"},
    {"word_of_the_language_as_operand", "JUMP STATUS\n", "1:6: 'STATUS' is a word of the language, not a name"},
    {"data_as_jump_target", "a = {1}\nJUMP a\n", "2:6: 'a' is data: a target is a label, an ABSOLUTE value, an EXTERN symbol or a number"},
    {"label_as_count", "x:\nMOVE x, x, WHEN CMD\n", "2:6: 'x' is a label: a value is a number, an ABSOLUTE value or an EXTERN symbol"},
    {"id_entry_for_move_from", "TABLE t\ns = ID{0, 1, 0, 0}\nMOVE FROM s, WHEN DATA_IN\n",
     "3:11: 's' is an ID entry: MOVE FROM takes a TABLE entry with a count and an address, an ABSOLUTE offset or a number"},
    {"data_entry_for_select_from", "TABLE t\nb = 4{0}\nx:\nSELECT FROM b, REL(x)\n",
     "4:13: 'b' is a TABLE entry: SELECT FROM takes an ID{...} entry of a TABLE, an ABSOLUTE offset or a number"},
    {"plain_data_for_move_from", "a = {1}\nMOVE FROM a, WHEN CMD\n",
     "2:11: 'a' is data: MOVE FROM takes a TABLE entry with a count and an address, an ABSOLUTE offset or a number"},
    {"name_after_the_plus", "ABSOLUTE k = 1\na = {1}\nMOVE 1, a + k, WHEN CMD\n", "3:13: expected a number after '+', found 'k'"},
    // Values out of range.
    {"byte_over_255", "a = {1, 256}\n", "1:9: value 256 is out of range (0 to 255)"},
    {"count_over_24_bits", "a = {1}\nMOVE 0x1000000, a, WHEN CMD\n", "2:6: count 16777216 is out of range (0 to 16777215)"},
    {"memory_move_count_zero", "MOVE MEMORY 0, 0x100, 0x200\n", "1:13: count 0 is out of range (1 to 16777215)"},
    {"scsi_id_over_7", "x:\nSELECT 8, x\n", "2:8: SCSI ID 8 is out of range (0 to 7)"},
    {"register_data_over_255", "MOVE 0x100 TO SCID\n", "1:6: value 256 is out of range (0 to 255)"},
    {"mask_over_255", "RETURN, IF 1 MASK 0x100\n", "1:19: mask 256 is out of range (0 to 255)"},
    {"number_over_32_bits", "INT 0x100000000\n", "1:5: number is out of range (more than 32 bits)"},
    {"octal_with_a_9", "INT 09\n", "1:5: malformed number (a leading 0 makes it octal)"},
    {"upper_case_hex_prefix_in_bytes", "a = {0X10}\n", "1:6: write 0x in a byte list: the loader reads 0X10 as 0"},
    {"relative_too_far", "x:\nJUMP REL(x + 0x1000000)\n", "2:10: REL() distance 16777208 is out of range (-8388608 to 8388607)"},
    {"repeat_count_zero", "a = 0{1}\n", "1:5: repeat count 0 is out of range (1 to 65535)"},
    // Phases and forms.
    {"unknown_phase", "a = {1}\nMOVE 1, a, WHEN DATA\n",
     "2:17: unknown phase 'DATA' (DATA_OUT, DATA_IN, CMD, STATUS, MSG_OUT or MSG_IN)"},
    {"phase_number", "a = {1}\nMOVE 1, a, WHEN 4\n",
     "2:17: unknown phase '4' (DATA_OUT, DATA_IN, CMD, STATUS, MSG_OUT or MSG_IN)"},
    {"phase_on_set", "SET ATN, WHEN CMD\n", "1:10: SET cannot take a phase or condition"},
    {"phase_on_memory_move", "MOVE MEMORY 4, 0x100, 0x200, WHEN CMD\n", "1:30: MOVE MEMORY cannot take a phase or condition"},
    {"phase_on_register_move", "MOVE 1 TO SCID, IF CMD\n", "1:17: MOVE cannot take a phase or condition"},
    {"phase_on_select", "x:\nSELECT 0, x, WHEN CMD\n", "2:14: SELECT cannot take a phase or condition"},
    {"block_move_with_if", "a = {1}\nMOVE 1, a, IF CMD\n", "2:12: a block move waits for its phase: write WHEN, not IF"},
    {"ptr_in_memory_move", "MOVE MEMORY 4, PTR 0x100, 0x200\n", "1:16: MOVE MEMORY takes no PTR"},
    {"ptr_then_tab", "a = {1}\nMOVE 4, PTR\ta, WHEN CMD\n", "2:9: PTR must be followed by a blank"},
    {"two_registers_without_sfbr", "MOVE SCID TO SDID\n", "1:11: a register move between two registers goes through SFBR"},
    {"wide_register_without_byte", "MOVE 1 TO SRTCHA\n", "1:11: name one byte of SRTCHA: SRTCHA0 to SRTCHA3"},
    {"not_a_register", "MOVE 1 TO SCRATCH0\n", "1:11: 'SCRATCH0' is not a register of this SIOP"},
    {"number_after_to", "MOVE 1 TO 5\n", "1:11: expected a register after TO, found '5'"},
    // Slips, with the nearest names.
    {"register_slip_after_to", "MOVE 1 TO SCRATCHA0\n", "1:11: 'SCRATCHA0' is not a register of this SIOP (did you mean SRTCHA0?)"},
    {"register_byte_slip_names_its_four_bytes", "MOVE 1 TO SRTCHA9\n",
     "1:11: 'SRTCHA9' is not a register of this SIOP (did you mean SRTCHA0, SRTCHA1, SRTCHA2 or SRTCHA3?)"},
    {"register_slip_as_source", "MOVE SCRATCHA0 | 1 TO SRTCHA0\n", "1:6: 'SCRATCHA0' is not a register of this SIOP (did you mean SRTCHA0?)"},
    {"register_slip_copied", "MOVE SCRATCHA0 TO SFBR\n", "1:6: 'SCRATCHA0' is not a register of this SIOP (did you mean SRTCHA0?)"},
    {"phase_slip_after_when", "a = {1}\nMOVE 1, a, WHEN MSGIN\n", "2:17: unknown phase 'MSGIN': did you mean MSG_IN?"},
    {"phase_slip_in_condition", "x:\nJUMP x, WHEN MSGIN\n", "2:14: 'MSGIN' is not defined (did you mean MSG_IN?)"},
    {"block_move_without_count", "a = {1}\nMOVE a, WHEN CMD\n", "2:6: a block move needs its byte count: MOVE count, address, WHEN phase"},
    {"mask_after_a_comma_without_and", "RETURN, IF 1, MASK 2\n", "1:15: expected AND MASK after the data value, found 'MASK'"},
    {"byte_outside_ascii", "INT \xE2\x80\x94\n", "1:5: unexpected character (byte 0xE2)"},
    {"name_where_a_phase_must_stand", "ABSOLUTE my_phase = 3\na = {1}\nMOVE 1, a, WHEN my_phase\n",
     "3:17: unknown phase 'my_phase' (DATA_OUT, DATA_IN, CMD, STATUS, MSG_OUT or MSG_IN); 'my_phase' is an ABSOLUTE value "
     "(line 1), and only a phase can stand here"},
    {"name_where_a_register_must_stand", "status = {0}\nMOVE 1 TO status\n",
     "2:11: 'status' is not a register of this SIOP; 'status' is data (line 1), and only a register can stand here"},
    // Directives and the host's names.
    {"arch_that_differs", "ARCH 2\nARCH 3\n", "2:1: ARCH 3 differs from ARCH 2 on line 1"},
    {"entry_of_data", "a = {1}\nENTRY a\n", "2:7: 'a' is data: ENTRY exports a label"},
    {"entry_of_nothing", "entry nowhere\nx:\nINT 1\n", "1:7: 'nowhere' is not defined"},
    {"relative_to_an_absolute", "ABSOLUTE k = 4\nJUMP REL(k)\n", "2:10: 'k' is an ABSOLUTE value: REL() takes a label"},
    {"scsi_id_field_over_8_bits", "ABSOLUTE id = 0x100\nx:\nSELECT id, x\n", "3:8: SCSI ID field 256 is out of range (0 to 255)"},
    {"absolute_after_code_as_address", "x:\nABSOLUTE k = 0x400\nMOVE 1, k, WHEN CMD\n",
     "3:9: the ABSOLUTE value 'k' names an address here: declare it before the first label or instruction, where the loader looks for it"},
    {"extern_with_comment_as_address", "EXTERN e ; the host's\nx:\nMOVE 1, e, WHEN CMD\n",
     "3:9: the loader would take line 1 as the place of 'e': end that EXTERN line at the name"},
    {"slashes_on_an_extern_line", "EXTERN e // the host's\n", "1:10: the loader reads an EXTERN line to its end: write this comment after ';'"},
    {"backslash_in_slashes_on_last_entry", "TABLE t\nb = {1} // a\\b\n",
     "2:9: the loader would take the '\\' in this comment as a TABLE that goes on: write it after ';'"},
    // Declarations the loader could not read back.
    {"declaration_after_code", "x:\na = {1}\n", "2:1: declarations must come before the first instruction or label"},
    {"id_outside_table", "s = ID{0, 1, 0, 0}\n", "1:1: an ID{...} entry belongs in a TABLE"},
    {"id_in_lower_case", "TABLE t\ns = id{0, 1, 0, 0}\n", "2:5: write ID in capitals"},
    {"id_with_three_values", "TABLE t\ns = ID{0, 1, 0}\n", "2:15: expected ',': ID{} takes four values, found '}'"},
    {"table_entry_over_two_lines", "TABLE t\na = {1,\n2}\n", "2:1: a TABLE entry must fit on one line"},
    {"table_without_entry", "TABLE t\n; nothing\n",
     "2:1: a TABLE entry must follow here (name = {...}, name = N{value} or name = ID{...})"},
    {"backslash_outside_table", "a = {1}, \\\n", "1:10: ', \\' continues a TABLE, but no TABLE is open here"},
    {"extern_in_table", "TABLE t\nEXTERN c = {0}\n", "2:8: an EXTERN cell cannot be a TABLE entry"},
    {"extern_over_two_lines", "EXTERN c = {0,\n1}\n", "1:8: an EXTERN definition must fit on one line"},
    {"extern_with_more_after_the_name", "EXTERN c d\n", "1:10: expected '= {...}' or the end of the line after the EXTERN name, found 'd'"},
    {"comment_in_open_list", "a = {1, ; first\n2}\n", "1:9: no comment may follow a brace list that goes on to the next line"},
    {"list_never_closed", "a = {1,\n", "1:1: the brace list opened here is never closed"},
    {"list_value_missing", "a = {1, }\n", "1:9: expected a byte value (a number), found '}'"},
    {"name_in_byte_list", "ABSOLUTE k = 1\na = {k}\n", "2:6: expected a byte value (a number), found 'k'"},
    {"repeat_of_two_values", "a = 2{1, 2}\n", "1:8: a repeat count takes one value: N{value}"},
    {"control_character", std::string("; a\x01 b\n"), "1:4: control character in the line"},
    {"escape_in_a_comment", "INT 1 ; \x1b[31m red\n", "1:9: control character in the line"},
    {"carriage_return_inside_a_line", "INT 1 ; a\rb\n", "1:10: control character in the line"},
    {"line_too_long", std::string(222, ';') + "\n", "1:222: line too long: a listing line has room for 221 characters of source here"},
    {"line_too_long_once_its_tabs_are_expanded", ";" + std::string(28, '\t') + "\n",
     "1:222: line too long: a listing line has room for 221 characters of source here (a tab reaches the next multiple of 8)"},
    {"too_many_lines", repeated("\n", 1999), "1999:1: a listing holds at most 1998 lines"},
    {"too_many_table_entries", table_of(129), "130:1: more than 128 TABLE entries"},
    {"image_full", "a = 40000{0}\nb = 40000{0}\n", "2:1: the script and its text need 80066 bytes; the loader's image holds 65534"},
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of ErrorCase.
// Without it a failing case would be shown as the raw bytes of the struct instead of its name.
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class AssemblerError : public ::testing::TestWithParam<ErrorCase> {};

// Runs once for each row of error_cases. The position is part of the compared string, so a right
// message at a wrong column fails too.
TEST_P(AssemblerError, GivesItsDiagnosticAndNoListing) {
    const ErrorCase& c = GetParam();
    EXPECT_EQ(first_error(c.source), c.diagnostic);
    // One error is enough to withhold the whole listing: what assembled well is not handed out in
    // part.
    EXPECT_EQ(assemble(c.source).listing, "");
}

// The last argument names each case after its row, as in
// Snippets/AssemblerError.GivesItsDiagnosticAndNoListing/unknown_mnemonic, so that one row can be
// picked with a test filter. Without it the cases would be numbered, and a row put in the middle
// would shift the numbers after it.
INSTANTIATE_TEST_SUITE_P(Snippets, AssemblerError, ::testing::ValuesIn(error_cases),
                         [](const ::testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

// Checks that the assembler recovers at each line: a fault costs one error, and what the line
// declares still counts. Otherwise the uses of a and broken further down would add errors of their
// own and hide which line was at fault.
TEST(AssemblerErrors, EveryFaultyLineIsReportedInLineOrder) {
    // Errors of both passes, and the lines after a broken brace list, label or
    // definition still checked on their own.
    const std::string source =
        "a = {1, 300,\n"        // 1: value out of range, list stays open
        "     2}\n"             // 2: its continuation
        "b = {1}\n"             // 3
        "start:\n"              // 4
        "JUMP later\n"          // 5: undefined
        "MOVX\n"                // 6: unknown mnemonic
        "broken: MOVE 1, b\n"   // 7: missing phase; the label still counts
        "JUMP broken\n"         // 8: fine
        "MOVE 1, a, WHEN CMD\n" // 9: fine: a was defined despite its error
        "INT 0x1FFFFFFFF\n";    // 10
    assembler::Assembly a = assemble(source);
    std::string all;
    // Only the positions are gathered, each with a blank after it, so one comparison covers the
    // number of errors, their places and their order. The expected text ends in a blank for the
    // same reason.
    for (const assembler::Diagnostic& d : a.errors) all += std::to_string(d.line) + ":" + std::to_string(d.column) + " ";
    EXPECT_EQ(all, "1:9 5:6 6:1 7:18 10:5 ");
    EXPECT_EQ(a.listing, "");
}

// MOVE takes bytes 0 to 7 even though it is wrong, and start is 0. Were the line dropped from the
// known instruction starts, the JUMP back to it would bring a warning that only follows from the
// error already reported.
TEST(AssemblerErrors, AnInstructionInErrorIsStillAStartForJumps) {
    // The MOVE lacks its phase but keeps its room: a jump to it lands on an instruction.
    assembler::Assembly a = assemble("start:\nMOVE 1, b\nJUMP start\n");
    // b is defined nowhere either, but the line still gives a single error, the missing phase. The
    // ASSERT ends the test before errors[0] is read from an empty vector.
    ASSERT_EQ(a.errors.size(), 1u);
    EXPECT_EQ(a.errors[0].line, 2);
    // gtest evaluates the streamed part only when the check fails, and then there is a warning to
    // index.
    EXPECT_TRUE(a.warnings.empty()) << a.warnings[0].message;
}

TEST(AssemblerErrors, AnUnknownLineIsOneErrorAndTheLinesAfterItStillDeclare) {
    // An unknown directive first: what follows it is still before the code.
    const std::string source =
        "TITLE the driver\n"
        "ABSOLUTE k = 4\n"
        "a = {1}\n"
        "TABLE t\n"
        "e = 4{0}\n"
        "start:\n"
        "MOVE k, a, WHEN CMD\n"
        "FROB\n"
        "JUMP start\n";
    assembler::Assembly a = assemble(source);
    std::string all;
    for (const assembler::Diagnostic& d : a.errors) all += std::to_string(d.line) + ":" + std::to_string(d.column) + " ";
    // Exactly the two unknown words, each at the start of its line. A third position would mean
    // that one of them had spoiled a line after it.
    EXPECT_EQ(all, "1:1 8:1 ");
}

// The limit is a stop, not one more error in the list: without it the unknown instructions past
// the limit would each add an error of their own.
TEST(AssemblerErrors, NothingPastTheLineLimitIsLookedAt) {
    assembler::Assembly a = assemble(repeated("\n", 1998) + repeated("MOVX\n", 100));
    ASSERT_EQ(a.errors.size(), 1u);
    EXPECT_EQ(a.errors[0].message, "a listing holds at most 1998 lines");
}

} // namespace
} // namespace zintu::test
