/*
 * Checks the file helpers against real files: names are looked up without regard to letter case,
 * text is read in pieces of limited length, and a file is replaced only on commit. The file tests
 * share a fixture that writes and reads raw bytes, so line ends reach the code under test
 * unchanged. The time text is checked apart, without the fixture.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/dos.h"
#include "support/temp_folder.h"

namespace zintu {
namespace {

// The tests use relative names and need to start in an empty working folder; one of them counts
// its entries.
class DosFiles : public ::testing::Test {
protected:
    static void write(const std::string& name, const std::string& content) {
        // The unnamed stream closes at the end of the statement, so the content is in the file
        // before the next call reads it.
        std::ofstream(name, std::ios::binary) << content;
    }
    static std::string read(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    test::TempFolder folder;
};

TEST_F(DosFiles, NamesAreFoundWhateverTheirLetterCase) {
    ::mkdir("Scripts", 0755);
    write("Scripts/TEST.LIS", "x");
    EXPECT_EQ(find_file_name("Scripts/test.lis"), "Scripts/TEST.LIS");
    EXPECT_EQ(find_file_name("Scripts/TEST.LIS"), "Scripts/TEST.LIS");
    EXPECT_EQ(find_file_name("scripts/TEST.LIS"), "scripts/TEST.LIS") << "only the last component is looked up";
    // A name without a match comes back unchanged, so a result does not prove that the file
    // exists.
    EXPECT_EQ(find_file_name("missing.lis"), "missing.lis");
    EXPECT_NE(open_for_reading("./Scripts/Test.Lis"), nullptr);
}

TEST_F(DosFiles, FoldersAreNotOpenedAsFiles) {
    ::mkdir("folder", 0755);
    // On Linux fopen can open a folder for reading and fail only at the first read, so the refusal
    // has to be made on opening.
    EXPECT_EQ(open_for_reading("folder"), nullptr);
    EXPECT_EQ(open_for_reading(""), nullptr);
}

TEST_F(DosFiles, LinesEndInCrLfOrLfAndLongLinesComeInPieces) {
    // The last 300 characters have no line end. A buffer of 256 holds 255 and the terminator, so
    // they come as 255 and 45.
    write("t.txt", "one\r\ntwo\nthree\rx\r\n" + std::string(300, 'y'));
    FileHandle f = open_for_reading("t.txt");
    char line[256];
    std::vector<std::string> lines;
    while (read_text_line(line, sizeof line, f.get())) lines.emplace_back(line);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "one\n");
    EXPECT_EQ(lines[1], "two\n");
    EXPECT_EQ(lines[2], "three\rx\n") << "a lone CR is kept";
    EXPECT_EQ(lines[3], std::string(255, 'y'));
    EXPECT_EQ(lines[4], std::string(45, 'y'));
}

TEST_F(DosFiles, ACrLfIsOneCharacterOfAPieceWhereverItFalls) {
    // The first line fits whole, as 254 letters and one newline make 255. The second fills its
    // piece with letters, so its line end comes alone as the next piece.
    std::string text = std::string(254, 'a') + "\r\n"  // the line end as the 255th character
                       + std::string(255, 'b') + "\r\n"  // the line end after a full piece
                       + std::string(254, 'c') + "\r";   // a last CR with nothing after it
    write("t.txt", text);
    FileHandle f = open_for_reading("t.txt");
    char line[256];
    std::vector<std::string> lines;
    while (read_text_line(line, sizeof line, f.get())) lines.emplace_back(line);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], std::string(254, 'a') + "\n");
    EXPECT_EQ(lines[1], std::string(255, 'b'));
    EXPECT_EQ(lines[2], "\n");
    EXPECT_EQ(lines[3], std::string(254, 'c') + "\r");
}

TEST_F(DosFiles, SafeWriterReplacesTheFileOnlyWhenCommitted) {
    write("r.rst", "old");
    {
        SafeFileWriter writer("r.rst");
        ASSERT_TRUE(writer.is_open());
        std::fputs("new", writer.file());
        EXPECT_EQ(read("r.rst"), "old");
    }  // dropped without commit
    EXPECT_EQ(read("r.rst"), "old");
    SafeFileWriter writer("r.rst");
    std::fputs("new", writer.file());
    EXPECT_TRUE(writer.commit());
    // The writer still exists here, so commit itself must have put the text in place, not the
    // destructor.
    EXPECT_EQ(read("r.rst"), "new");
    // The -A option counts dot files too, so a hidden leftover would make the count 2.
    EXPECT_EQ(std::system("test $(ls -A | wc -l) -eq 1"), 0) << "no temporary file left beside it";
}

TEST_F(DosFiles, SafeWriterRefusesFoldersAndUnwritablePlaces) {
    ::mkdir("folder", 0755);
    EXPECT_FALSE(SafeFileWriter("folder").is_open());
    EXPECT_FALSE(SafeFileWriter("no/such/place.rst").is_open());
    EXPECT_FALSE(SafeFileWriter("").commit());
}

TEST(DosTime, CtimeTextHasTheLibraryForm) {
    std::string t = ctime_text();
    // Form "Sun Jan  1 00:00:00 2000" and a newline: 24 characters and 1. The size is asserted
    // first so that the indexes below are valid.
    ASSERT_EQ(t.size(), 25u);
    EXPECT_EQ(t[3], ' ');
    EXPECT_EQ(t[7], ' ');
    EXPECT_EQ(t[13], ':');
    EXPECT_EQ(t.back(), '\n');
}

} // namespace
} // namespace zintu
