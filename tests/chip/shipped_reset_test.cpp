// The reset values built into the programs are the shipped zt00.rst, and they let a
// script run from a folder that holds no reset file.
#include <gtest/gtest.h>

#include <string>

#include "chip/shipped_reset.h"
#include "support/temp_folder.h"
#include "support/tool_run.h"

namespace zintu {
namespace {

using test::read_file;

TEST(ShippedReset, TheBuiltInValuesAreTheShippedFileByteForByte) {
    std::string shipped = read_file(std::string(ZINTU_DATA_DIR) + "/zt00.rst");
    ASSERT_FALSE(shipped.empty());
    EXPECT_EQ(std::string(shipped_reset_text), shipped);
}

TEST(ShippedReset, ABatchRunOutsideTheDataFolderResetsWithThemAndSaysSo) {
    test::TempFolder folder;
    test::ToolRun r = test::run_tool(std::string(ZINTU_RUN_BINARY) + " " + ZINTU_DATA_DIR + "/DEMO.LIS --expect-int 1");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "zintu-run: no zt00.rst in the current folder or the installed files: the chip is reset with the "
                     "built-in values\n");
}

} // namespace
} // namespace zintu
