// zintu-help-index as the build and a user run it: it reads only regular files of a
// help text's size and writes its index only where a regular file may stand.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_folder.h"
#include "support/tool_run.h"

namespace zintu::test {
namespace {

namespace fs = std::filesystem;

// The tag line is 4 bytes with its LF, so the right index for this text is "%a%" and then 4.
constexpr const char* sound_help = "%a%\ntext\n*END*\n";

void write(const std::string& name, const std::string& content) { std::ofstream(name, std::ios::binary) << content; }

// The timeout turns a tool that blocks on a pipe or reads an endless device into a failed status
// check, since timeout then exits with 124 and not 1.
ToolRun help_index(const std::string& help_text, const std::string& index) {
    return run_tool("timeout 20 " + std::string(ZINTU_HELP_INDEX_BINARY) + " " + help_text + " " + index);
}

struct BadPlace {
    const char* name;
    const char* help_text;
    const char* index;
    const char* message;
};

class HelpIndexTool : public ::testing::TestWithParam<BadPlace> {
protected:
    // gtest builds the fixture anew for each case, so each gets its own folder; mkfifo fails on a
    // name that already exists.
    TempFolder folder;
};

TEST_P(HelpIndexTool, RefusesWhatIsNoRegularFileOfAHelpTextsSize) {
    write("zt.hlp", sound_help);
    // One byte over 4 MiB, 4194305 bytes, is the smallest file that breaks the size limit.
    write("huge.hlp", std::string((size_t(4) << 20) + 1, ' '));
    fs::create_directory("dir");
    ASSERT_EQ(::mkfifo("pipe", 0644), 0);
    ToolRun r = help_index(GetParam().help_text, GetParam().index);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, std::string("zintu-help-index: ") + GetParam().message + "\n");
    // A refused help text must not leave an index behind, not even an empty one.
    EXPECT_FALSE(fs::exists("zt.ndx"));
    EXPECT_TRUE(fs::is_directory("dir") && fs::is_fifo("pipe"));
}

INSTANTIATE_TEST_SUITE_P(
    Places, HelpIndexTool,
    ::testing::Values(BadPlace{"help_text_a_folder", "dir", "zt.ndx", "cannot read dir: not a regular file"},
                      BadPlace{"help_text_endless", "/dev/zero", "zt.ndx", "cannot read /dev/zero: not a regular file"},
                      BadPlace{"help_text_a_fifo", "pipe", "zt.ndx", "cannot read pipe: not a regular file"},
                      BadPlace{"help_text_too_large", "huge.hlp", "zt.ndx", "cannot read huge.hlp: larger than 4 MiB"},
                      BadPlace{"index_endless", "zt.hlp", "/dev/full", "cannot write /dev/full: not a regular file"},
                      BadPlace{"index_a_fifo", "zt.hlp", "pipe", "cannot write pipe: not a regular file"},
                      BadPlace{"index_a_folder", "zt.hlp", "dir", "cannot write dir: not a regular file"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HelpIndexToolRun, WritesTheIndexAndLeavesARightOneUntouched) {
    TempFolder folder;
    write("zt.hlp", sound_help);
    EXPECT_EQ(help_index("zt.hlp", "zt.ndx").status, 0);
    EXPECT_EQ(read_file("zt.ndx"), "%a%\n4\n");
    // The file now begins with the right 6 bytes and runs 100000 too long, so a comparison that
    // stopped at the new index's length would wrongly keep it.
    write("zt.ndx", "%a%\n4\n" + std::string(100000, 'x'));  // a right start is not enough
    EXPECT_EQ(help_index("zt.hlp", "zt.ndx").status, 0);
    EXPECT_EQ(read_file("zt.ndx"), "%a%\n4\n");
    // The epoch of the file clock serves as a marker: a rewrite would set the present time, so an
    // unchanged stamp shows that the file was left alone.
    fs::last_write_time("zt.ndx", fs::file_time_type{});
    EXPECT_EQ(help_index("zt.hlp", "zt.ndx").status, 0);
    EXPECT_EQ(fs::last_write_time("zt.ndx"), fs::file_time_type{}) << "a right index was written again";
}

} // namespace
} // namespace zintu::test
