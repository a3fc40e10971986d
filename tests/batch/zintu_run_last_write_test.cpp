// zintu-run --last-write ADDR: who last wrote the byte by the end of the run, asked of
// the history, after the report of the end.
#include <gtest/gtest.h>

#include <string>

#include "batch/zintu_run_fixture.h"

namespace zintu::test {
namespace {

// Lines 5 and 7 write buf (in the image): 01, then 02; one is never written.
constexpr const char* two_writes =
    "one = {0x01}\n"
    "two = {0x02}\n"
    "buf = {0x00}\n"
    "start:\n"
    "MOVE MEMORY 1, one, buf\n"
    "MOVE 0x01 TO SRTCHA0\n"
    "MOVE MEMORY 1, two, buf\n"
    "INT 1\n";

TEST_F(ZintuRun, LastWriteNamesTheLineTheCountAndBothBytes) {
    assemble_to("T.LIS", two_writes);
    ToolRun plain = run("T.LIS --expect-int 1");
    ToolRun r = run("T.LIS --expect-int 1 --last-write buf");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    ASSERT_EQ(r.out.rfind(plain.out, 0), 0u) << "the report of the end comes first\n" << r.out;
    EXPECT_TRUE(contains(r.out.substr(plain.out.size()), ": line 7 at instruction 3: 0x01 became 0x02\n"
                                                         "line 7: MOVE MEMORY 1, two, buf\n"))
        << r.out;

    ToolRun never = run("T.LIS --last-write one");
    EXPECT_TRUE(contains(never.out, "(one): not written since the listing was loaded\n")) << never.out;

    ToolRun json = run("T.LIS --last-write buf --report json");
    EXPECT_TRUE(contains(json.out, "\"found\": true,\n    \"instructions\": 3,\n    \"line\": 7,\n    \"old\": 1,\n"
                                   "    \"new\": 2,"))
        << json.out;
}

TEST_F(ZintuRun, LastWriteOfAnAddressThatNamesNothingRunsNothing) {
    assemble_to("T.LIS", two_writes);
    ToolRun r = run("T.LIS --last-write nosuch");
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    EXPECT_TRUE(contains(r.err, "--last-write: ")) << r.err;
    EXPECT_EQ(run("T.LIS --last-write=").status, 2) << "an empty value";
}

} // namespace
} // namespace zintu::test
