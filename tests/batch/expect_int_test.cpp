// --expect-int and the script's own "; expect: int" compare the whole 32-bit vector.
#include <gtest/gtest.h>

#include <string>

#include "batch/zintu_run_fixture.h"

namespace zintu::test {
namespace {

// Checks one comparison by two routes: the expected vector given as --expect-int, and the same
// value written in the script's own comment. Each row is assembled into two listings that differ
// only in that comment, and both runs must give the same status and failure text.
struct ExpectCase {
    const char* name;
    const char* vector;    // the script's INT
    const char* expected;  // --expect-int
    int status;
    const char* failure;   // in the report; empty for none
};

// The mismatches would pass if bits were dropped: 0x12345678 cut to 16 bits is 0x5678, 0x00010001
// becomes 1, and 0x80000000 without its top bit is 0.
const ExpectCase expect_cases[] = {
    {"Same", "0x12345678", "0x12345678", 0, ""},
    {"SameLowSixteenBits", "0x12345678", "0x5678", 1, "expected 0x5678, got 0x12345678"},
    {"BitSixteenOnly", "0x00010001", "1", 1, "expected 0x1, got 0x10001"},
    {"TopBitOnly", "0x80000000", "0", 1, "expected 0x0, got 0x80000000"},
};

class ExpectInt : public ZintuRun, public ::testing::WithParamInterface<ExpectCase> {};

TEST_P(ExpectInt, ComparesEveryBitOfTheVector) {
    const ExpectCase& c = GetParam();
    assemble_to("V.LIS", std::string("start:\nINT ") + c.vector + "\n");
    assemble_to("OWN.LIS", std::string("; expect: int ") + c.expected + "\nstart:\nINT " + c.vector + "\n");
    for (const std::string& args : {std::string("V.LIS --expect-int ") + c.expected, std::string("OWN.LIS")}) {
        ToolRun r = run(args);
        EXPECT_EQ(r.status, c.status) << args << "\n" << r.out << r.err;
        if (*c.failure != '\0') {
            EXPECT_TRUE(contains(r.out, std::string(c.failure) + "\n")) << args << "\n" << r.out;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Vectors, ExpectInt, ::testing::ValuesIn(expect_cases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zintu::test
