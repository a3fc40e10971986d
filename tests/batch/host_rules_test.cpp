// Host rules as a bus description and --on-int flags write them, and the values they
// compute.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "batch/host_rules.h"

namespace zintu {
namespace {

// Checks the three functions that deal with host rules: parse_host_rules makes them from the text
// of a bus file, parse_on_int_flag makes one from a command-line flag, and evaluate_host_value
// computes a value written in them. The parser keeps values as text and the evaluator works on
// that text with a resolver for names, so the two can be tested apart. All three report failure as
// an empty optional with a message in error, and the tables compare that message whole. A change
// of wording therefore has to be made here too.
TEST(HostRules, ATableGivesTheRuleWithItsWritesAndPatchesInFileOrder) {
    std::string error;
    auto rules = parse_host_rules(R"([[target]]
id = 0
[[host]]
on_int_masked = { value = 0x0080, mask = 0x00ff }
at_label = "data_in"
write = { SXFER = 0x08, TEMP = "0", DSA = 1 }
patch = [ { at = "table + 4", value = "DNAD" }, { at = 0x30000, value = 12 } ]
resume = "dsp+8"
max = 3
[[host]]
on_stop = "phase-mismatch"
end = "failure"
)", "bus.toml", error);
    // The lines below dereference rules and index into it, so the test must stop here if parsing
    // failed.
    ASSERT_TRUE(rules) << error;
    ASSERT_EQ(rules->size(), 2u);
    const HostRule& r = (*rules)[0];
    EXPECT_EQ(r.origin, "bus.toml:3");
    EXPECT_EQ(r.match, HostRule::Match::interrupt_masked);
    EXPECT_EQ(r.vector, 0x80u);
    EXPECT_EQ(r.mask, 0xFFu);
    EXPECT_EQ(r.at_label, "data_in");
    // A number is stored as decimal text, so that numbers and expressions share one form: 0x08
    // becomes "8" and the patch address 0x30000 becomes "196608". The vector of pairs keeps the
    // file's order; a sorted container would put DSA first.
    EXPECT_EQ(r.writes, (std::vector<std::pair<std::string, std::string>>{{"SXFER", "8"}, {"TEMP", "0"}, {"DSA", "1"}}));
    EXPECT_EQ(r.patches, (std::vector<std::pair<std::string, std::string>>{{"table + 4", "DNAD"}, {"196608", "12"}}));
    // "dsp+8" is recognised as a word of its own and does not become a label to look up.
    EXPECT_EQ(r.then, HostRule::Then::resume_past_dsp);
    EXPECT_EQ(r.max, 3u);
    EXPECT_EQ((*rules)[1].match, HostRule::Match::stop_cause);
    // The word of on_stop is resolved while parsing: the rule carries the matching cause with its
    // bit, not just the text.
    EXPECT_STREQ((*rules)[1].cause.name, "phase-mismatch");
    EXPECT_TRUE((*rules)[1].cause.scsi);
    EXPECT_EQ((*rules)[1].cause.bit, 0x80);
    EXPECT_EQ((*rules)[1].then, HostRule::Then::end_failure);
}

struct BadRule {
    const char* name;
    const char* text;
    // Begins with the line number, since the test puts "bus.toml:" in front.
    const char* message;
};

class BadHostRule : public ::testing::TestWithParam<BadRule> {};

TEST_P(BadHostRule, IsRefusedWithItsLine) {
    std::string error;
    EXPECT_FALSE(parse_host_rules(GetParam().text, "bus.toml", error));
    EXPECT_EQ(error, std::string("bus.toml:") + GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(Rules, BadHostRule, ::testing::Values(
    BadRule{"UnknownKey", "[[host]]\non_int = 1\nend = \"success\"\ngoto = 3\n",
            "4: unknown key host.goto (host takes on_int, on_int_masked, on_stop, at_label, write, patch, resume, end, max)"},
    BadRule{"NoMatch", "[[host]]\nend = \"success\"\n", "1: host needs one of on_int, on_int_masked or on_stop"},
    BadRule{"TwoMatches", "[[host]]\non_int = 1\non_stop = \"watchdog\"\nend = \"success\"\n",
            "1: host needs one of on_int, on_int_masked or on_stop"},
    BadRule{"NoThen", "[[host]]\non_int = 1\n", "1: host needs one of resume or end"},
    BadRule{"BothThens", "[[host]]\non_int = 1\nresume = \"dsp\"\nend = \"success\"\n", "1: host needs one of resume or end"},
    BadRule{"EndWord", "[[host]]\non_int = 1\nend = \"maybe\"\n", "3: host.end must be \"success\" or \"failure\""},
    BadRule{"ResumeNumber", "[[host]]\non_int = 1\nresume = \"8\"\n", "3: host.resume must be a label, \"dsp\" or \"dsp+8\""},
    BadRule{"VectorText", "[[host]]\non_int = \"1\"\nend = \"success\"\n", "2: host.on_int must be a number from 0 to 0xFFFFFFFF"},
    BadRule{"MaskedWithoutMask", "[[host]]\non_int_masked = { value = 1 }\nend = \"success\"\n",
            "2: host.on_int_masked must be { value = N, mask = M }"},
    BadRule{"StopWord", "[[host]]\non_stop = \"tired\"\nend = \"success\"\n",
            "2: host.on_stop must be one of \"phase-mismatch\", \"selection-timeout\", \"reselected\", \"gross-error\", "
            "\"unexpected-disconnect\", \"scsi-reset\", \"parity-error\", \"aborted\", \"single-step\", \"watchdog\", "
            "\"illegal-instruction\""},
    BadRule{"WriteNotATable", "[[host]]\non_int = 1\nwrite = 3\nend = \"success\"\n",
            "3: host.write must be a table: { REGISTER = value, ... }"},
    BadRule{"WriteBadExpression", "[[host]]\non_int = 1\nwrite = { TEMP = \"label +\" }\nend = \"success\"\n",
            "3: host.write.TEMP \"label +\": a value is missing at the end"},
    BadRule{"PatchWithoutValue", "[[host]]\non_int = 1\npatch = [ { at = 4 } ]\nend = \"success\"\n",
            "3: every host.patch must be { at = address, value = word }"},
    BadRule{"MaxZero", "[[host]]\non_int = 1\nend = \"success\"\nmax = 0\n",
            "4: host.max must be a whole number from 1 to 1000000000"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HostRules, AFileWithoutHostTablesHasNoRules) {
    std::string error;
    auto rules = parse_host_rules("[[target]]\nid = 0\n", "bus.toml", error);
    ASSERT_TRUE(rules) << error;
    // An empty list is a success. An empty optional is kept for text that could not be read.
    EXPECT_TRUE(rules->empty());
}

struct ValueCase {
    const char* name;
    const char* expression;
    // nullopt for an expression that must be refused; error then holds the message, and is ""
    // otherwise.
    std::optional<uint32_t> value;
    const char* error;
};

class HostValue : public ::testing::TestWithParam<ValueCase> {};

TEST_P(HostValue, IsComputedFromNumbersLabelsAndRegisters) {
    // SFBR is 0x88 so that two bits are set, 7 and 3, and lowest_bit has to choose between them.
    std::map<std::string, uint32_t> names = {{"table", 0x30000}, {"SFBR", 0x88}, {"DBC", 0x200}};
    NameResolver resolve = [&](const std::string& n) -> std::optional<uint32_t> {
        auto it = names.find(n);
        return it == names.end() ? std::nullopt : std::optional<uint32_t>(it->second);
    };
    std::string error;
    EXPECT_EQ(evaluate_host_value(GetParam().expression, resolve, error), GetParam().value);
    EXPECT_EQ(error, GetParam().error);
}

// lowest_bit gives the number of the lowest bit set: for SFBR that is 3, and 3 - 1 = 2; taking
// 0x80 away first leaves 8, which is bit 3 again. Plus and minus go from left to right, so DBC -
// 0x100 + 2 is 0x100 + 2 = 0x102; grouped from the right it would be 0xFE. A result wraps at 32
// bits, as 0 - 1 shows, but a number written wider than 32 bits is refused.
INSTANTIATE_TEST_SUITE_P(Values, HostValue, ::testing::Values(
    ValueCase{"Hexadecimal", "0x10", 0x10, ""},
    ValueCase{"LabelPlusNumber", "table + 4", 0x30004, ""},
    ValueCase{"RegisterMinusAndPlus", "DBC - 0x100 + 2", 0x102, ""},
    ValueCase{"LowestBitOfARegister", "lowest_bit(SFBR) - 1", 2, ""},
    ValueCase{"LowestBitOfADifference", "lowest_bit(SFBR - 0x80)", 3, ""},
    ValueCase{"WrapsBelowZero", "0 - 1", 0xFFFFFFFF, ""},
    ValueCase{"LowestBitOfZero", "lowest_bit(0)", std::nullopt, "\"lowest_bit(0)\": lowest_bit of 0: no bit is set"},
    ValueCase{"UnknownName", "nowhere + 1", std::nullopt, "\"nowhere + 1\": no label or register nowhere"},
    ValueCase{"TwoNumbersWithoutOperator", "4 4", std::nullopt, "\"4 4\": unexpected '4'"},
    ValueCase{"WiderThan32Bits", "0x1FFFFFFFF", std::nullopt, "\"0x1FFFFFFFF\": 0x1FFFFFFFF is not a 32-bit number"},
    ValueCase{"UnclosedParenthesis", "lowest_bit(4", std::nullopt, "\"lowest_bit(4\": lowest_bit( has no closing ')'"}),
    [](const auto& info) { return std::string(info.param.name); });

struct FlagCase {
    const char* name;
    const char* text;
    bool good;
    // This and the two fields after it are compared just for the good cases; the refused ones hold
    // fillers.
    HostRule::Then then;
    uint32_t vector;
    const char* label;
};

class OnIntFlag : public ::testing::TestWithParam<FlagCase> {};

TEST_P(OnIntFlag, ReadsTheSimpleForms) {
    std::string error;
    std::optional<HostRule> rule = parse_on_int_flag(GetParam().text, error);
    // Past this line an empty rule means a refusal that the case expects, so the branch below has
    // only the message left to check.
    ASSERT_EQ(rule.has_value(), GetParam().good) << error;
    if (!rule) {
        EXPECT_EQ(error, std::string("--on-int ") + GetParam().text +
                             ": must be VECTOR=resume:LABEL, resume:dsp, resume:dsp+8, end:success or end:failure");
        return;
    }
    EXPECT_EQ(rule->then, GetParam().then);
    EXPECT_EQ(rule->vector, GetParam().vector);
    // The label is "" in every accepted case but ResumeAtLabel, which also checks that dsp and
    // dsp+8 are not kept as labels.
    EXPECT_EQ(rule->resume_label, GetParam().label);
    EXPECT_EQ(rule->match, HostRule::Match::interrupt);
}

// The vector may be hexadecimal or decimal, as 0xff01 and 7 show. All refusals share one message,
// whichever part is wrong, and "resume:" with nothing after it is refused instead of giving an
// empty label.
INSTANTIATE_TEST_SUITE_P(Flags, OnIntFlag, ::testing::Values(
    FlagCase{"ResumeAtLabel", "0xff01=resume:wait_reselect", true, HostRule::Then::resume_at_label, 0xff01, "wait_reselect"},
    FlagCase{"EndSuccess", "0xff00=end:success", true, HostRule::Then::end_success, 0xff00, ""},
    FlagCase{"EndFailureDecimal", "7=end:failure", true, HostRule::Then::end_failure, 7, ""},
    FlagCase{"ResumeAtDsp", "0x10=resume:dsp", true, HostRule::Then::resume_at_dsp, 0x10, ""},
    FlagCase{"ResumePastDsp", "0x10=resume:dsp+8", true, HostRule::Then::resume_past_dsp, 0x10, ""},
    FlagCase{"NoAction", "0x10", false, {}, 0, ""},
    FlagCase{"UnknownAction", "0x10=jump:here", false, {}, 0, ""},
    FlagCase{"VectorNotANumber", "x=end:success", false, {}, 0, ""},
    FlagCase{"UnknownEnd", "0x10=end:later", false, {}, 0, ""},
    FlagCase{"ResumeWithoutPlace", "0x10=resume:", false, {}, 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zintu
