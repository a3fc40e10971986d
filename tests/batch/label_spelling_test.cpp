// Every way a listing may spell a label gives one answer to every user of names: the
// start label, the dump and the expected bytes, a --on-int resume, and a host rule's
// value and resume (they all ask the listing's symbol service).
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "batch/zintu_run_fixture.h"
#include "support/listing_builder.h"

namespace zintu::test {

namespace {

struct Spelling {
    const char* name;
    const char* text;   // the line that may declare `first`
    bool with_code;     // the instruction INT 2 on that line, not on the next
    bool is_label;      // whether it declares the label `first`
};

const Spelling spellings[] = {
    {"plain", "first:", false, true},
    {"blank_before_colon", "first :", false, true},
    {"tab_before_colon", "first\t:", false, true},
    {"indented", "\t  first:", false, true},
    {"proc", "PROC first:", false, true},
    {"before_its_instruction", "first: INT 2", true, true},
    {"blank_then_instruction", "first :  INT 2", true, true},
    {"longer_name", "firstly:", false, false},
    {"shorter_name", "firs:", false, false},
    {"other_case", "First:", false, false},
    {"no_colon", "first", false, false},
};

// start: INT 1, then the spelling and INT 2 at code offset 0xC (the start is at 4).
Listing with_spelling(const Spelling& s) {
    Listing l;
    l.data("00000000", "start:").code("00000000", "98080000", "00000001", "INT 1");
    if (s.with_code) return l.code("00000008", "98080000", "00000002", s.text);
    return l.data("00000008", s.text).code("00000008", "98080000", "00000002", "INT 2");
}
constexpr const char* first_physical = "0x0002000c";

class LabelSpelling : public ZintuRun, public ::testing::WithParamInterface<Spelling> {
protected:
    void SetUp() override {
        std::ofstream("T.LIS", std::ios::binary) << with_spelling(GetParam()).text();
        std::ofstream("host.toml", std::ios::binary)
            << "[[target]]\nid = 0\n[[host]]\non_int = 1\nwrite = { TEMP = \"first\" }\nresume = \"first\"\n";
    }
};

TEST_P(LabelSpelling, GivesOneAnswerToEveryUser) {
    ToolRun from = run("T.LIS --start first --expect-int 2 --dump first,8 --expect-bytes first=0000089802000000");
    ToolRun dump = run("T.LIS --expect-int 1 --dump first,8");
    ToolRun flag = run("T.LIS --on-int 0x1=resume:first --expect-int 2");
    ToolRun rule = run("T.LIS --bus host.toml --expect-int 2");
    if (GetParam().is_label) {
        EXPECT_EQ(from.status, 0) << from.out << from.err;
        EXPECT_TRUE(contains(from.out, std::string("memory at first (") + first_physical + "), 8 bytes")) << from.out;
        EXPECT_EQ(dump.status, 0) << dump.err;
        EXPECT_EQ(flag.status, 0) << flag.err;
        EXPECT_TRUE(contains(flag.out, std::string("resumed at ") + first_physical)) << flag.out;
        EXPECT_EQ(rule.status, 0) << rule.err;
        EXPECT_TRUE(contains(rule.out, std::string("resumed at ") + first_physical)) << rule.out;
        EXPECT_TRUE(contains(rule.out, "TEMP   = " + std::string(first_physical) + ";")) << rule.out;
    } else {
        EXPECT_EQ(from.status, 2);
        EXPECT_TRUE(contains(from.err, "no label first in T.LIS")) << from.err;
        EXPECT_EQ(dump.status, 2);
        EXPECT_TRUE(contains(dump.out + dump.err, "--dump: first is no label or definition of the listing"))
            << dump.out << dump.err;
        EXPECT_EQ(flag.status, 3);
        EXPECT_TRUE(contains(flag.err, "no label first in T.LIS")) << flag.err;
        EXPECT_EQ(rule.status, 3);
        EXPECT_TRUE(contains(rule.err, "no label first in T.LIS")) << rule.err;
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, LabelSpelling, ::testing::ValuesIn(spellings),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

} // namespace zintu::test
