// The driver header zintu-asm writes: compiled as a driver's build compiles it, its
// words equal to the listing's, and its patch and relocation lists pointing at the
// words that hold the host's fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "support/temp_folder.h"
#include "support/tool_run.h"

namespace zintu::test {
namespace {

// The temporary stream closes at the end of the statement, so the text is complete before a tool
// run in the next one reads it. Binary mode keeps a newline as one byte.
void write_file(const std::string& name, const std::string& text) { std::ofstream(name, std::ios::binary) << text; }

// The arguments go into the command as they stand, so quoting a name is left to the caller.
ToolRun run_asm(const std::string& args) { return run_tool(std::string(ZINTU_ASM_BINARY) + " " + args); }

// -Werror turns a warning into a nonzero exit status, so a status of 0 in these tests also means
// that the compiler had nothing to warn about.
const char* const strict_c = "cc -std=c99 -Wall -Wextra -Werror";

// The words of a listing's instruction lines, one instruction a line, as --words gives them.
std::string listing_words(const std::string& listing) {
    std::istringstream in(listing);
    std::string words;
    // Ends at an empty line as well as at one that begins with '-'. The test for empty comes
    // before the read of l[0].
    for (std::string l; std::getline(in, l) && !l.empty() && l[0] != '-';) {
        // An instruction line has text in columns 5 and 15, counted from 0, and room for two
        // words: 15 + 17 = 32 characters. The size test comes first because it guards both index
        // reads.
        if (l.size() < 32 || l[5] == ' ' || l[15] == ' ') continue;
        // A first word whose top hex digit is C to F belongs to a memory move of three words: 3 *
        // 8 digits and 2 blanks make 26 characters. Other instructions have two words, 2 * 8 + 1 =
        // 17. The range works for upper-case digits.
        bool three = l[15] >= 'C' && l[15] <= 'F';
        words += l.substr(15, three ? 26 : 17) + "\n";
    }
    return words;
}

// Word indexes: 0 SELECT, 2 MOVE FROM, 4 and 6 moves to the host's buffer, 8 a count-0
// move of the script's own data, 10 CALL, 12 JUMP, 14 a memory move, 17 NOP, 19 INT.
const char* const driver_script =
    "ARCH 2\n"
    "ABSOLUTE buffer_offset = 0x20   ; of the host's table\n"
    "ABSOLUTE fragment = 0x40\n"
    "ABSOLUTE patched = 0\n"
    "EXTERNAL host_buffer\n"
    "EXTERN host_id\n"
    "status = {0}\n"
    "PROC disk:\n"
    "    ENTRY reselected\n"
    "    SELECT ATN host_id, REL(reselected)\n"
    "    MOVE FROM buffer_offset, WHEN DATA_IN\n"
    "    MOVE 512, host_buffer, WHEN DATA_IN\n"
    "    MOVE patched, host_buffer + 512, WHEN DATA_IN\n"
    "    MOVE 0, status, WHEN STATUS\n"
    "    CALL fragment\n"
    "    JUMP disk\n"
    "    MOVE MEMORY 4, host_buffer, 0x400\n"
    "reselected:\n"
    "    NOP ; a */ in a comment, and ?\?/\n"
    "    INT 1\n";

// Prints what the header holds, in the order the test expects it.
const char* const show_c =
    "#include <stdio.h>\n"
    "#include \"disk.h\"\n"
    "static void list(const char* name, const uint32_t* words, unsigned count) {\n"
    "    printf(\"%s:\", name);\n"
    "    for (unsigned i = 0; i < count; ++i) printf(\" %u\", (unsigned)words[i]);\n"
    "    printf(\"\\n\");\n"
    "}\n"
    "int main(void) {\n"
    "    for (unsigned i = 0; i < disk_word_count; ++i) printf(\"%08X\\n\", (unsigned)disk[i]);\n"
    "    printf(\"entry reselected %X, fragment %X, buffer_offset %X\\n\", disk_entry_reselected,\n"
    "           disk_absolute_fragment, disk_absolute_buffer_offset);\n"
    "    list(\"host_id\", disk_patches_host_id, disk_patches_host_id_count);\n"
    "    list(\"host_buffer\", disk_patches_host_buffer, disk_patches_host_buffer_count);\n"
    "    list(\"patched\", disk_patches_patched, disk_patches_patched_count);\n"
    "    list(\"fragment\", disk_patches_fragment, disk_patches_fragment_count);\n"
    "    list(\"zero counts\", disk_zero_counts, disk_zero_counts_count);\n"
    "    list(\"relocations\", disk_relocations, disk_relocations_count);\n"
    "    list(\"data\", disk_data_relocations, disk_data_relocations_count);\n"
    "    return 0;\n"
    "}\n";

class DriverHeader : public ::testing::Test {
protected:
    TempFolder folder_;
};

TEST_F(DriverHeader, CompilesStrictlyAndHoldsTheListingsWordsAndTheHostsPatches) {
    write_file("disk.ss", driver_script);
    ToolRun r = run_asm("disk.ss -o disk.lis --header disk.h --words");
    ASSERT_EQ(r.status, 0) << r.err;
    std::string words = listing_words(read_file("disk.lis"));
    // Nine instructions of two words and one of three, 21 words in all. Fixing the number here
    // keeps words missing from both the listing and the --words output from passing as equal.
    ASSERT_EQ(std::count(words.begin(), words.end(), '\n'), 10) << words;
    EXPECT_EQ(r.out, words);

    write_file("only.c", "#include \"disk.h\"\n#include \"disk.h\"\n");  // the guard keeps a second include harmless
    // Compiled with -c because there is no main. Nothing from the header is used here, so its
    // unused arrays must not raise a warning.
    ToolRun only = run_tool(std::string(strict_c) + " -c only.c -o only.o");
    EXPECT_EQ(only.status, 0) << only.err << read_file("disk.h");

    write_file("show.c", show_c);
    ToolRun built = run_tool(std::string(strict_c) + " show.c -o show");
    ASSERT_EQ(built.status, 0) << built.err << read_file("disk.h");
    ToolRun shown = run_tool("./show");
    // The words are printed in upper-case hex, so the first lower-case "entry" marks their end.
    // Without it the whole output lands in header_words, and the comparison of the rest fails.
    std::string header_words = shown.out.substr(0, shown.out.find("entry"));
    std::string listed;
    // The listing keeps an instruction's words side by side while show prints one a line; turning
    // blanks into line ends makes the two alike.
    for (char c : words) listed += c == ' ' ? '\n' : c;
    EXPECT_EQ(header_words, listed);
    // Entries are byte offsets and lists are word indexes: reselected is word 17, and 17 * 4 = 68
    // = 0x44. A move's address is its second word, so the moves at 4 and 6 give 5 and 7; the
    // memory move at 14 has its source address in 15. A count sits in the first word, hence 6 for
    // patched.
    EXPECT_EQ(shown.out.substr(header_words.size()),
              "entry reselected 44, fragment 40, buffer_offset 20\n"
              "host_id: 0\n"
              "host_buffer: 5 7 15\n"
              "patched: 6\n"
              "fragment: 11\n"
              "zero counts: 8\n"
              "relocations: 13\n"
              "data: 9\n");
    std::string header = read_file("disk.h");
    EXPECT_NE(header.find("/* ARCH 2 */"), std::string::npos);
    // 0x0010 is the byte offset of word 4, the first move to host_buffer.
    EXPECT_NE(header.find("/* 0x0010 line 12:     MOVE 512, host_buffer, WHEN DATA_IN */"), std::string::npos) << header;
}

TEST_F(DriverHeader, AloneWritesNoListingAndNamesTheArrayAfterTheSource) {
    // With no PROC the array takes the file's name, and the hyphen becomes an underscore to make a
    // C identifier.
    write_file("my-disk.ss", "start:\nINT 1\n");
    write_file("tape.ss", "PROC tape:\nJUMP tape\n");
    ASSERT_EQ(run_asm("my-disk.ss --header my-disk.h").status, 0);
    ASSERT_EQ(run_asm("tape.ss --header tape.h").status, 0);
    EXPECT_FALSE(std::ifstream("my-disk.LIS").good());
    std::string header = read_file("my-disk.h");
    EXPECT_NE(header.find("static const uint32_t my_disk[] ZINTU_SCRIPT_UNUSED = {"), std::string::npos) << header;
    // INT 1 refers to no address in the script, so nothing needs relocating; the count is defined
    // all the same.
    EXPECT_NE(header.find("#define my_disk_relocations_count 0u"), std::string::npos) << header;
    // Two scripts' headers in one build.
    write_file("both.c", "#include \"my-disk.h\"\n#include \"tape.h\"\n"
                         "unsigned words(void) { return my_disk_word_count + tape_word_count + (unsigned)tape[1]; }\n");
    // An include guard common to both headers would drop the second one and leave tape undeclared,
    // which this build would show.
    ToolRun r = run_tool(std::string(strict_c) + " -c both.c -o both.o");
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST_F(DriverHeader, NothingIsWrittenWhenTheSourceHasErrors) {
    write_file("bad.ss", "start:\nJUMP nowhere\n");
    // Stands for a header from an earlier run, which a failed run must leave as it was.
    write_file("bad.h", "old\n");
    ToolRun r = run_asm("bad.ss --header bad.h --words");
    EXPECT_EQ(r.status, 1);
    // The words are held back altogether, not printed up to the line with the error.
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(read_file("bad.h"), "old\n");
}

} // namespace
} // namespace zintu::test
