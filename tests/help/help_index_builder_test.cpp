/*
 * Feeds small help texts to build_help_index and checks the index it returns and the errors it
 * reports. Sound texts must give no error; one of them has its index compared in full, a tag name
 * line followed by the byte offset of the topic's text. A Fault case must yield exactly one error,
 * and that error must contain the case's message.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "help/help_index_builder.h"

namespace zintu {
namespace {

TEST(HelpIndexBuilder, OffsetsCountEveryByteUpToTheLineAfterTheTag) {
    // CR and LF both count: 14 bytes of notes and 19 of the first tag line put "text" at 33, and
    // the text of %two% starts at 54. The words after %one% stay out of the index.
    std::string text = "notes before\r\n%one% first topic\r\ntext\r\n*END*\r\n\r\n%two%\nmore\n.cp\nlast\n*END*\n";
    HelpIndexBuild b = build_help_index(text);
    EXPECT_TRUE(b.errors.empty());
    std::string expected = "%one%\n" + std::to_string(text.find("text")) + "\n%two%\n" +
                           std::to_string(text.find("more")) + "\n";
    EXPECT_EQ(b.index, expected);
}

// The longest lines the viewer shows on one row: 78 characters with a LF, 77 with CR LF.
TEST(HelpIndexBuilder, AcceptsTheLongestLinesTheViewerShowsWhole) {
    for (const std::string& line : {std::string(78, 'x') + "\n", std::string(77, 'x') + "\r\n"}) {
        HelpIndexBuild b = build_help_index("%a%\n" + line + "*END*\n");
        EXPECT_TRUE(b.errors.empty()) << b.errors[0];
    }
}

struct Fault {
    const char* name;
    std::string text;
    const char* message;  // part of the one error expected
};
void PrintTo(const Fault& f, std::ostream* os) { *os << f.name; }

class HelpTextFaults : public ::testing::TestWithParam<Fault> {};

TEST_P(HelpTextFaults, AreReported) {
    HelpIndexBuild b = build_help_index(GetParam().text);
    ASSERT_EQ(b.errors.size(), 1u) << (b.errors.empty() ? "" : b.errors[0]);
    EXPECT_NE(b.errors[0].find(GetParam().message), std::string::npos) << b.errors[0];
}

std::string lines(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "row\n";
    return s;
}

// Distinct names keep the duplicate check quiet, so 256 topics raise the count error alone.
std::string topics(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "%t" + std::to_string(i) + "%\n*END*\n";
    return s;
}

// The limits are crossed by one: 22 letters and two percent signs make 24, and the 22-line page
// before the 23-line one shows that .cp restarts the count.
INSTANTIATE_TEST_SUITE_P(Texts, HelpTextFaults, ::testing::Values(
    Fault{"no_end", "%a%\ntext\n", "no *END*"},
    Fault{"next_tag_before_end", "%a%\ntext\n%b%\n*END*\n", "no *END*"},
    Fault{"name_too_long", "%" + std::string(22, 'n') + "%\n*END*\n", "longer than 23"},
    Fault{"name_unclosed", "%open\n*END*\n", "%name%"},
    Fault{"twice", "%a%\n*END*\n%a%\n*END*\n", "twice"},
    Fault{"page_of_23_lines", "%a%\n" + lines(22) + ".cp\n" + lines(23) + "*END*\n", "more than 22"},
    Fault{"line_of_79", "%a%\n" + std::string(79, 'x') + "\n*END*\n", "longer than 78"},
    Fault{"crlf_line_of_78", "%a%\r\n" + std::string(78, 'x') + "\r\n*END*\r\n", "splits it in two"},
    Fault{"tab", "%a%\n\tindented\n*END*\n", "control"},
    Fault{"topics_256", topics(256), "more than 255"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zintu
