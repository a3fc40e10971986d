// Naming the listing: on the command line and in the name dialog.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "listing/listing_fixture.h"
#include "screen/video.h"

namespace zintu::test {
namespace {

// One line in the file gives a line_count of 2 after loading, since END OF SCRIPTS is added as a
// line of its own.
const char* const one_line = "   1                             ; the only line\n";

struct CommandLineCase {
    const char* name;
    const char* argument;
    const char* file;    // created under the test's folder
    const char* folder;  // where the program runs, under the test's folder
    const char* shown;   // the opening line
};

class CommandLineName : public ListingTest, public ::testing::WithParamInterface<CommandLineCase> {};

// The file is created from the test folder, but the argument is read from the folder the program
// runs in. For PathWithDots the file is scripts/disk.lis, the program runs in work, and
// ../scripts/disk.lis leads from one to the other.
TEST_P(CommandLineName, LoadsTheFileAndShowsTheNameAsCopied) {
    const CommandLineCase& c = GetParam();
    std::filesystem::path file = std::filesystem::path(folder_) / c.file;
    // An ofstream creates no folders, so they must exist before the file is written.
    std::filesystem::create_directories(file.parent_path());
    write_file(file.string(), one_line);
    std::filesystem::create_directories(std::filesystem::path(folder_) / c.folder);
    ASSERT_EQ(::chdir((std::filesystem::path(folder_) / c.folder).c_str()), 0);
    // The name is relative, so this one lands in the folder just entered. The constructor's reset
    // file is not there when the case runs in a subfolder such as work.
    write_file("zt00.rst", ";\n");

    // The steps are queued in order before the run. This check comes up when the program asks for
    // the Enter that follows it, while the load window is still open.
    h.then([&] {
        // The statistics have scrolled the window by a row.
        EXPECT_EQ(window_row(1), std::string("  Opening Compiled .LIS file: ") + c.shown);
        EXPECT_EQ(window_row(4), "code starts at SEG=0000 OFF=0000");
    });
    h.press(key::enter);
    RunResult r = h.run({c.argument});
    EXPECT_TRUE(r.out_of_keys) << "the program ended instead of going on to the menu bar";
    EXPECT_EQ(listing.line_count, 2);
    EXPECT_EQ(line_text(1), "; the only line");
}

// The shown name loses the extension but keeps its dot, so TEST.XYZ is shown as TEST. with the dot
// at its end. In LongPathShowsItsEnd the opening words take 30 of the row's 76 columns, which
// leaves 46: three dots and the last 43 characters of the name.
INSTANTIATE_TEST_SUITE_P(
    ListingName, CommandLineName,
    ::testing::Values(
        CommandLineCase{"ExtensionIsReplaced", "-TEST.XYZ", "TEST.LIS", ".", "TEST."},
        CommandLineCase{"ExtensionIsAdded", "-TEST", "TEST.LIS", ".", "TEST"},
        CommandLineCase{"FoundInAnyCase", "-test", "TEST.LIS", ".", "test"},
        CommandLineCase{"PathWithDots", "-../scripts/disk.lis", "scripts/disk.lis", "work", "../scripts/disk."},
        CommandLineCase{"DotInAFolderIsNoExtension", "-dir.v2/listing", "dir.v2/listing.LIS", ".", "dir.v2/listing"},
        CommandLineCase{"OnlyTheLastDotStartsTheExtension", "-my.disk.old", "my.disk.LIS", ".", "my.disk."},
        CommandLineCase{"LongerThanTwelve", "-a_rather_long_listing.lis", "a_rather_long_listing.LIS", ".",
                        "a_rather_long_listing."},
        CommandLineCase{"BackslashesAreNoFolders", "-C:\\DIRECTORY\\TEST", "C:\\DIRECTORY\\TEST.LIS", ".",
                        "C:\\DIRECTORY\\TEST"},
        CommandLineCase{"LongPathShowsItsEnd", "-deep/folders/that/make/the/name/too/long/for/its/line/demo.lis",
                        "deep/folders/that/make/the/name/too/long/for/its/line/demo.LIS", ".",
                        "...t/make/the/name/too/long/for/its/line/demo."}),
    [](const auto& info) { return std::string(info.param.name); });

// The opening line stands at row 2 here, one lower than after a successful load, because no
// statistics follow to scroll it. The single Enter answers the error message; the program then
// ends by itself, with no key left over and without asking for another.
TEST_F(ListingTest, MissingListingOnTheCommandLineEndsTheProgram) {
    h.then([&] {
        EXPECT_EQ(window_row(2), "  Opening Compiled .LIS file: NOPE.");
        EXPECT_EQ(window_row(3), "ERROR: Can't find file=NOPE.LIS");
        EXPECT_EQ(window_row(4), "Press key to continue");
    });
    h.press(key::enter);
    RunResult r = h.run({"-NOPE.LIS"});
    EXPECT_FALSE(r.out_of_keys);
    EXPECT_EQ(r.status, 1);  // a failure, never read as success
    EXPECT_EQ(h.console().keys_left(), 0u);
}

// No NOPE.LIS exists, so looking for the first name would have ended the program with an error.
// Running out of keys shows that it got past the load.
TEST_F(ListingTest, TheLaterOfTwoListingArgumentsNamesTheListing) {
    write_file("TEST.LIS", one_line);
    h.then([&] { EXPECT_EQ(window_row(1), "  Opening Compiled .LIS file: TEST"); });
    h.press(key::enter);
    RunResult r = h.run({"-NOPE", "-TEST"});
    EXPECT_TRUE(r.out_of_keys);
    EXPECT_EQ(listing.line_count, 2);
}

// Nothing follows the dash, so the name is empty and only the added extension is left to look for.
TEST_F(ListingTest, ADashAloneLooksForDotLisAndEndsTheProgram) {
    h.then([&] { EXPECT_EQ(window_row(3), "ERROR: Can't find file=.LIS"); });
    h.press(key::enter);
    RunResult r = h.run({"m", "-"});
    EXPECT_FALSE(r.out_of_keys);
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(h.console().is_open);
}

TEST_F(ListingTest, ListingNameFromTheFileMenuOpensTheLoadWindow) {
    write_file("TEST.LIS", one_line);
    h.press({letter_key('f'), letter_key('o')});
    // Checked before any typing, while the dialog waits for the name. The window rows are read
    // from fixed screen places, so the same helper serves the dialog and the load.
    h.then([&] {
        EXPECT_EQ(window_row(2), "  Enter name of the Compiled .LIS file");
        EXPECT_EQ(window_row(3), "  File Name >");
    });
    h.type("test").press(key::enter);
    // With no code in the listing, the start is shown as zero for both segment and offset.
    h.then([&] { EXPECT_EQ(window_row(4), "code starts at SEG=0000 OFF=0000"); });
    h.press(key::enter);
    h.run();
    EXPECT_EQ(listing.line_count, 2);
}

// The name dialog alone: what is typed, and the file it loads.
struct DialogCase {
    // The key in leave_with ends the input, and result is what ask_listing_name returns: 1 for a
    // loaded listing, 0 for none.
    const char* name;
    const char* typed;
    uint16_t leave_with;
    const char* file;  // created; null for none
    uint16_t result;
};

class NameDialog : public ListingTest, public ::testing::WithParamInterface<DialogCase> {};

TEST_P(NameDialog, LoadsWhatStandsInTheField) {
    const DialogCase& c = GetParam();
    std::filesystem::create_directories(std::filesystem::path(folder_) / "sub");
    if (c.file != nullptr) write_file(c.file, one_line);
    // Typing past the field's end empties the keyboard buffer: the rest comes later.
    h.type(c.typed).later(c.leave_with).later(key::enter);
    EXPECT_EQ(ask_listing_name(""), c.result);
    EXPECT_EQ(h.console().keys_left(), 0u);
    EXPECT_EQ(listing.line_count, c.result == 1 ? 2 : 0);
}

// Esc takes the typed text just as Enter does. The field shows twelve places but accepts more,
// here 16 characters, and a blank cuts the name, so "te st" loads te.LIS.
INSTANTIATE_TEST_SUITE_P(
    ListingName, NameDialog,
    ::testing::Values(DialogCase{"Enter", "test", key::enter, "TEST.LIS", 1},
                      DialogCase{"EscTakesTheText", "test.xyz", key::esc, "TEST.LIS", 1},
                      DialogCase{"FolderAndExtension", "sub/x.lis", key::enter, "sub/x.lis", 1},
                      DialogCase{"LongerThanItsTwelvePlaces", "ABCDEFGHIJKLMNOP", key::enter, "ABCDEFGHIJKLMNOP.LIS", 1},
                      DialogCase{"EndsAtTheFirstBlank", "te st", key::enter, "te.LIS", 1},
                      DialogCase{"Missing", "nothing", key::enter, nullptr, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ListingTest, EmptyNameFieldLooksForDotLis) {
    h.press(key::f1);
    h.then([&] { EXPECT_EQ(h.text(24, 0, 56), "The .LIS file is output from VKM's TORC Script Compiler."); });
    h.press(key::esc);  // the help line stays until a key
    h.press(key::esc);  // the field is left with nothing in it
    h.then([&] { EXPECT_EQ(window_row(3), "ERROR: Can't find file=.LIS"); });
    // The third key answers the error message; the two Esc before it have already gone to the help
    // line and the field.
    h.press(key::enter);
    EXPECT_EQ(ask_listing_name(""), 0);
    EXPECT_EQ(h.console().keys_left(), 0u);
}

// The cut is made at the last dot after the last slash: ../a.b/c.d.e loses only .e, while ../a.b/c
// has no dot in its last part and just gains .LIS. A dot that starts the last part counts too, so
// dir/.hidden becomes dir/.LIS.
TEST(ListingFileName, ReplacesOnlyTheLastComponentsExtension) {
    EXPECT_EQ(listing_file_name("TEST.XYZ"), "TEST.LIS");
    EXPECT_EQ(listing_file_name("TEST"), "TEST.LIS");
    EXPECT_EQ(listing_file_name(""), ".LIS");
    EXPECT_EQ(listing_file_name("../a.b/c"), "../a.b/c.LIS");
    EXPECT_EQ(listing_file_name("../a.b/c.d.e"), "../a.b/c.d.LIS");
    EXPECT_EQ(listing_file_name("dir/.hidden"), "dir/.LIS");
}

} // namespace
} // namespace zintu::test
