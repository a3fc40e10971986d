// Driver C code compiled against the headers zintu-asm writes, with Zintu's names and
// with the names driver code uses: both patch and relocate the script alike. And the
// names and comments a header cannot take: made safe, or refused with a message.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/temp_folder.h"
#include "support/tool_run.h"

namespace zintu::test {
namespace {

// Closed again by the end of the statement, so the assembler or cc can read the file straight
// afterwards.
void write_file(const std::string& name, const std::string& text) { std::ofstream(name, std::ios::binary) << text; }

// Names with characters special to the shell must come already quoted, as HeaderSafety passes
// them.
ToolRun run_asm(const std::string& args) { return run_tool(std::string(ZINTU_ASM_BINARY) + " " + args); }

// -pedantic holds the header to ISO C, so one that leans on an extension, such as an array of
// length zero for an empty list, fails the build.
const char* const strict_c = "cc -std=c99 -Wall -Wextra -Werror -pedantic";

// Finds out by running cc: a missing command also ends in a nonzero status, so no search of the
// path is needed.
bool have_c_compiler() { return run_tool("cc --version").status == 0; }

// Word indexes: 0 SELECT (the target's ID), 3 and 11 the placeholder identify_msg, 5 the
// host's CDB, 7 a table offset, 9 the placeholder status_buf, 13 INT's vector, 15 JUMP.
const char* const script_source =
    "ARCH 7\n"
    "ABSOLUTE identify_msg = 0    ; placeholders the driver patches by name\n"
    "ABSOLUTE status_buf = 0\n"
    "ABSOLUTE int_done = 0x401\n"
    "ABSOLUTE cmd_entry = 0x10    ; an offset in the host's table\n"
    "EXTERN host_cdb\n"
    "EXTERN target_id\n"
    "PROC disk_script:\n"
    "disk_script:\n"
    "    ENTRY start\n"
    "    ENTRY reselected\n"
    "start:\n"
    "    SELECT ATN target_id, REL(reselected)\n"
    "    MOVE 1, identify_msg, WHEN MSG_OUT\n"
    "    MOVE 6, host_cdb, WHEN CMD\n"
    "    MOVE FROM cmd_entry, WHEN DATA_IN\n"
    "    MOVE 1, status_buf, WHEN STATUS\n"
    "    MOVE 1, identify_msg + 1, WHEN MSG_IN\n"
    "    INT int_done\n"
    "reselected:\n"
    "    JUMP start\n";

// What a driver does at start-up, written once for both forms: the macros before it
// name each form's lists and counts.
const char* const driver_body =
    "#include <stdio.h>\n"
    "#define BASE 0x00100000u\n"
    "int main(void) {\n"
    "    unsigned i;\n"
    "    PREPARE;\n"
    "    for (i = 0; i < IDENTIFY_COUNT; i++) WORDS_OF[IDENTIFY_USED[i]] += 0x2000u;\n"
    "    for (i = 0; i < STATUS_COUNT; i++) WORDS_OF[STATUS_USED[i]] += 0x2100u;\n"
    "    for (i = 0; i < CDB_COUNT; i++) WORDS_OF[CDB_USED[i]] += 0x3000u;\n"
    "    for (i = 0; i < ID_COUNT; i++) WORDS_OF[ID_USED[i]] |= 1u << (16 + 3);\n"
    "    for (i = 0; i < RELOCATION_COUNT; i++) WORDS_OF[RELOCATIONS[i]] += BASE;\n"
    "    printf(\"%u words, entries %X %X, int_done %X, cmd_entry %X\\n\", (unsigned)WORDS,\n"
    "           (unsigned)ENTRY_START, (unsigned)ENTRY_RESELECTED, (unsigned)INT_DONE, (unsigned)CMD_ENTRY);\n"
    "    for (i = 0; i < WORDS; i++) printf(\"%08X\\n\", (unsigned)WORDS_OF[i]);\n"
    "    return CHECK;\n"
    "}\n";

// The driver names as driver code uses them: sizeof over the use lists and the array,
// the counts for LABELPATCHES and EXTERNAL_PATCHES, the array patched in place.
const char* const driver_names_c =
    "#include \"driver.h\"\n"
    "#define WORDS_OF disk_script\n"
    "#define WORDS (sizeof(disk_script) / sizeof(disk_script[0]))\n"
    "#define PREPARE for (i = 0; i < EXTERNAL_PATCHES_LEN; i++) disk_script[EXTERNAL_PATCHES[i].offset] = 0u\n"
    "#define CHECK (INSTRUCTIONS == 8u ? 0 : 1)\n"
    "#define IDENTIFY_USED A_identify_msg_used\n"
    "#define IDENTIFY_COUNT (sizeof(A_identify_msg_used) / sizeof(A_identify_msg_used[0]))\n"
    "#define STATUS_USED A_status_buf_used\n"
    "#define STATUS_COUNT (sizeof(A_status_buf_used) / sizeof(A_status_buf_used[0]))\n"
    "#define CDB_USED E_host_cdb_Used\n"
    "#define CDB_COUNT (sizeof(E_host_cdb_Used) / sizeof(E_host_cdb_Used[0]))\n"
    "#define ID_USED E_target_id_Used\n"
    "#define ID_COUNT (sizeof(E_target_id_Used) / sizeof(E_target_id_Used[0]))\n"
    "#define RELOCATIONS LABELPATCHES\n"
    "#define RELOCATION_COUNT PATCHES\n"
    "#define ENTRY_START Ent_start\n"
    "#define ENTRY_RESELECTED Ent_reselected\n"
    "#define INT_DONE A_int_done\n"
    "#define CMD_ENTRY A_cmd_entry\n";

// Zintu's names: the array is const, so the driver patches a copy.
const char* const zintu_names_c =
    "#include \"zintu.h\"\n"
    "static uint32_t copy[disk_script_word_count];\n"
    "#define WORDS_OF copy\n"
    "#define WORDS disk_script_word_count\n"
    "#define PREPARE for (i = 0; i < WORDS; i++) copy[i] = disk_script[i]\n"
    "#define CHECK 0\n"
    "#define IDENTIFY_USED disk_script_patches_identify_msg\n"
    "#define IDENTIFY_COUNT disk_script_patches_identify_msg_count\n"
    "#define STATUS_USED disk_script_patches_status_buf\n"
    "#define STATUS_COUNT disk_script_patches_status_buf_count\n"
    "#define CDB_USED disk_script_patches_host_cdb\n"
    "#define CDB_COUNT disk_script_patches_host_cdb_count\n"
    "#define ID_USED disk_script_patches_target_id\n"
    "#define ID_COUNT disk_script_patches_target_id_count\n"
    "#define RELOCATIONS disk_script_relocations\n"
    "#define RELOCATION_COUNT disk_script_relocations_count\n"
    "#define ENTRY_START disk_script_entry_start\n"
    "#define ENTRY_RESELECTED disk_script_entry_reselected\n"
    "#define INT_DONE disk_script_absolute_int_done\n"
    "#define CMD_ENTRY disk_script_absolute_cmd_entry\n";

class DriverNames : public ::testing::Test {
protected:
    // Skipping in SetUp keeps the test body from running and reports the test as skipped, not
    // failed. The check runs cc again before each test.
    void SetUp() override {
        if (!have_c_compiler()) GTEST_SKIP() << "no C compiler (cc)";
    }
    // A member, so it lasts for the whole test, and the next test's fixture brings its own.
    TempFolder folder_;
};

TEST_F(DriverNames, DriverCodeCompilesAgainstBothFormsAndPatchesTheScriptAlike) {
    write_file("disk.ss", script_source);
    ToolRun driver = run_asm("disk.ss --header driver.h --header-names driver");
    ASSERT_EQ(driver.status, 0) << driver.err;
    // Assembled from the same source as driver.h, so a difference between the two programs comes
    // from the form of the header and not from the script.
    ToolRun zintu = run_asm("disk.ss --header zintu.h --header-names default");
    ASSERT_EQ(zintu.status, 0) << zintu.err;

    // The macros must come first: driver_body is written in terms of names such as WORDS_OF and
    // IDENTIFY_COUNT, which they define.
    write_file("driver.c", std::string(driver_names_c) + driver_body);
    ToolRun built = run_tool(std::string(strict_c) + " driver.c -o driver");
    // Fatal, since the program is run below. The header joins the message to show what the
    // compiler objected to.
    ASSERT_EQ(built.status, 0) << built.err << read_file("driver.h");
    write_file("zintu.c", std::string(zintu_names_c) + driver_body);
    built = run_tool(std::string(strict_c) + " zintu.c -o zintu");
    ASSERT_EQ(built.status, 0) << built.err << read_file("zintu.h");

    ToolRun by_driver_names = run_tool("./driver");
    ToolRun by_zintu_names = run_tool("./zintu");
    // The driver form returns CHECK, which is 0 when INSTRUCTIONS is 8. Eight instructions of two
    // words make the 16 words of the first output line.
    EXPECT_EQ(by_driver_names.status, 0);
    // reselected is word 14, so its entry is 14 * 4 = 0x38. Target 3 sets bit 16 + 3, which turns
    // 45000000 into 45080000; had EXTERNAL_PATCHES listed that word, PREPARE would have cleared
    // the 45. REL(reselected) counts from the next instruction: 0x38 - 8 = 0x30. The identify_msg
    // list adds 0x2000 to words 3 and 11, and since it adds rather than stores, the 1 of
    // identify_msg + 1 survives as 2001. The jump to offset 0 becomes BASE. Words 7 and 13 are in
    // no list used here and keep their values.
    EXPECT_EQ(by_driver_names.out,
              "16 words, entries 0 38, int_done 401, cmd_entry 10\n"
              "45080000\n00000030\n"  // the ID field ORed in; REL() is left alone
              "0E000001\n00002000\n"  // identify_msg as a move's address: patched
              "0A000006\n00003000\n"
              "19000000\n00000010\n"
              "0B000001\n00002100\n"
              "0F000001\n00002001\n"  // identify_msg + 1
              "98080000\n00000401\n"
              "80080000\n00100000\n");  // JUMP start, relocated
    // One program clears the words in EXTERNAL_PATCHES and changes the header's array in place;
    // the other patches a copy of a const array. Equal output shows that the two sets of lists and
    // counts name the same words.
    EXPECT_EQ(by_zintu_names.out, by_driver_names.out);
}

TEST_F(DriverNames, WithoutAProcTheArrayIsScriptAndEmptyListsStillCompile) {
    // The jump is relative and needs no relocation, and there is no EXTERN, so both patch lists
    // are empty. never_used is defined, but no instruction refers to it.
    write_file("plain.ss", "ABSOLUTE never_used = 3\nstart:\nINT 1\nJUMP REL(start)\n");
    ASSERT_EQ(run_asm("plain.ss --header plain.h --header-names driver").status, 0);
    // The code asks for what a driver relies on even when there is nothing to patch: sizeof needs
    // a real array and not a pointer, adding to SCRIPT needs it not to be const, and LABELPATCHES
    // and the offset member must exist although the loops would run zero times. It is compiled and
    // not run.
    write_file("plain.c", "#include \"plain.h\"\n"
                          "unsigned words(void) {\n"
                          "    unsigned i, n = (unsigned)(sizeof(SCRIPT) / sizeof(SCRIPT[0]));\n"
                          "    for (i = 0; i < PATCHES; i++) SCRIPT[LABELPATCHES[i]] += 1u;\n"
                          "    for (i = 0; i < EXTERNAL_PATCHES_LEN; i++) n += EXTERNAL_PATCHES[i].offset;\n"
                          "    return n + INSTRUCTIONS + A_never_used;\n"
                          "}\n");
    ToolRun built = run_tool(std::string(strict_c) + " -c plain.c -o plain.o");
    EXPECT_EQ(built.status, 0) << built.err << read_file("plain.h");
    // words() needs A_never_used itself, the value; what must be absent is a list of its uses.
    EXPECT_EQ(read_file("plain.h").find("A_never_used_used"), std::string::npos);  // no uses, no list
}

TEST_F(DriverNames, AWordTypeOfTheDriversOwnIsTaken) {
    write_file("s.ss", "PROC s:\nINT 1\n");
    ASSERT_EQ(run_asm("s.ss --header s.h --header-names driver").status, 0);
    // The typedef and ZINTU_SCRIPT_WORD must stand before the include, since the header uses the
    // macro where it declares the array. The extern line is a check in itself: C lets it repeat
    // the header's static declaration when the types agree, so a const array or an incompatible
    // element type would stop the build.
    write_file("s.c", "typedef unsigned int u32;\n#define ZINTU_SCRIPT_WORD u32\n#include \"s.h\"\n"
                      "extern u32 s[];\nu32 first(void) { return s[0]; }\n");
    ToolRun built = run_tool(std::string(strict_c) + " -c s.c -o s.o");
    EXPECT_EQ(built.status, 0) << built.err;
}

// A source the header must carry into C: compiled strictly, or refused with a message.
struct HeaderCase {
    // Ends up in the test's name, so it is made of letters, digits and underscores and must differ
    // from the other rows.
    const char* name;
    std::string source;
    const char* file;      // the source's name, in a folder when it holds '/'
    const char* names;     // --header-names
    std::string refusal;   // the diagnostic; empty when the header compiles
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in HeaderCase's namespace;
// otherwise a failing row is shown as raw bytes.
void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.name; }

// A refusal gives the place as line and column, both from 1: in s.ss:1:6 the name starts after the
// five characters of "PROC ". The keyword int is refused as a PROC name but accepted as a file
// name, int.ss. The last two rows clash through names the header builds: the use list of x and the
// value of x_used would both be A_x_used. The backslash in ?\?/ keeps a trigraph out of this
// source while the script still receives one.
const HeaderCase header_cases[] = {
    {"comment_opening_a_comment", "start:\nINT 1 ; a /* in a comment\n", "s.ss", "default", ""},
    {"comment_closing_a_comment", "start:\nINT 1 ; */ and *// and ?\?/\n", "s.ss", "driver", ""},
    {"comment_with_a_right_to_left_override", "start:\nINT 1 ; \xE2\x80\xAE reversed \xE2\x81\xA6 isolated\n", "s.ss",
     "default", ""},
    {"comment_with_a_right_to_left_mark", "start:\nINT 1 ; \xE2\x80\x8F mark\n", "s.ss", "driver", ""},
    {"source_name_ending_a_comment", "start:\nINT 1\n", "odd*/s.ss", "default", ""},
    {"source_named_like_a_keyword", "start:\nINT 1\n", "int.ss", "default", ""},
    {"proc_int", "PROC int:\nINT 1\n", "s.ss", "default",
     "s.ss:1:6: error: 'int' cannot name the header's array: C keeps the name; name the PROC otherwise"},
    {"proc_int_with_driver_names", "PROC int:\nINT 1\n", "s.ss", "driver",
     "s.ss:1:6: error: 'int' cannot name the header's array: C keeps the name; name the PROC otherwise"},
    {"proc_while", "PROC while\nINT 1\n", "s.ss", "default", "s.ss:1:6: error: 'while' cannot name"},
    {"proc_a_type_of_stdint", "PROC uint32_t:\nINT 1\n", "s.ss", "default", "s.ss:1:6: error: 'uint32_t' cannot name"},
    {"proc_a_macro_of_stdint", "PROC UINT_LEAST8_MAX:\nINT 1\n", "s.ss", "default", "s.ss:1:6: error: 'UINT_LEAST8_MAX' cannot name"},
    {"proc_bool", "PROC _Bool:\nINT 1\n", "s.ss", "driver", "s.ss:1:6: error: '_Bool' cannot name"},
    {"proc_main", "PROC main:\nINT 1\n", "s.ss", "default", "s.ss:1:6: error: 'main' cannot name"},
    {"proc_reserved_to_the_compiler", "PROC __x86_64__:\nINT 1\n", "s.ss", "default", "s.ss:1:6: error: '__x86_64__' cannot name"},
    {"proc_named_like_a_count_of_the_header", "PROC PATCHES:\nINT 1\n", "s.ss", "driver",
     "s.ss:1:6: error: the header would define PATCHES twice (the header's own name): rename one"},
    {"absolute_named_like_another_ones_use_list",
     "ABSOLUTE x = 0\nABSOLUTE x_used = 1\nstart:\nMOVE 1, x, WHEN MSG_OUT\n", "s.ss", "driver",
     "s.ss:2:10: error: the header would define A_x_used twice (also made from line 1): rename one"},
    {"extern_named_like_another_ones_count", "EXTERN buf\nEXTERN buf_count\nstart:\nMOVE 1, buf, WHEN MSG_OUT\nINT buf_count\n",
     "s.ss", "default", "s.ss:2:1: error: the header would define s_patches_buf_count twice (also made from line 1): rename one"},
};

class HeaderSafety : public ::testing::TestWithParam<HeaderCase> {
protected:
    // Applies to the refused sources too, although they return before anything is compiled.
    void SetUp() override {
        if (!have_c_compiler()) GTEST_SKIP() << "no C compiler (cc)";
    }
    TempFolder folder_;
};

TEST_P(HeaderSafety, CompilesStrictlyOrIsRefused) {
    const HeaderCase& c = GetParam();
    std::string file = c.file;
    if (file.find('/') != std::string::npos) {
        ASSERT_EQ(run_tool("mkdir -p '" + file.substr(0, file.rfind('/')) + "'").status, 0);
    }
    write_file(file, c.source);
    ToolRun r = run_asm("'" + file + "' --header out.h --header-names " + c.names);
    if (!c.refusal.empty()) {
        EXPECT_EQ(r.status, 1);
        // A search and not a comparison, because many rows give just the start of the message.
        EXPECT_NE(r.err.find(c.refusal), std::string::npos) << r.err;
        // Nothing before this creates out.h, so finding it would mean that the refused run wrote
        // it.
        EXPECT_FALSE(std::ifstream("out.h").good());
        return;
    }
    ASSERT_EQ(r.status, 0) << r.err;
    // Including the header twice puts its guard through the strict build for each accepted source.
    write_file("use.c", "#include \"out.h\"\n#include \"out.h\"\nint unused_file(void);\n");
    ToolRun built = run_tool(std::string(strict_c) + " -c use.c -o use.o");
    EXPECT_EQ(built.status, 0) << built.err << read_file("out.h");
}

// ValuesIn takes the whole table, so a new row becomes a test without a change here.
INSTANTIATE_TEST_SUITE_P(Sources, HeaderSafety, ::testing::ValuesIn(header_cases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zintu::test
