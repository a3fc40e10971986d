// What a load found, as data: the messages with their lines, the figures, and the load
// box's lines made from them; nothing is drawn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "listing/listing_fixture.h"
#include "chip_window/register_file_dialogs.h"
#include "listing/loader.h"

namespace zintu::test {
namespace {

using Kind = LoadMessage::Kind;

// A case's loaded flag and message kinds are checked apart, because a message need not stop a
// load: not_a_listing has one and still loads.
struct ReportCase {
    const char* name;
    std::string listing;
    bool loaded;
    std::vector<Kind> kinds;
    uint16_t message_line;  // the first message's
    std::vector<std::string> lines;
};

std::string bad_word_on_line_2() {
    return Listing().code("00000000", "98080000", "00000001", "INT 1").raw("   2 00000008  9808000X 00000002 INT 2\n").text();
}
std::string entries(int n) {
    Listing l;
    l.plain("TABLE t");
    for (int i = 0; i < n; ++i) l.data("00000000", i + 1 < n ? "e = {1}, \\" : "e = {1}");
    return l.text();
}
std::string screen_of(const Harness& h) {
    std::string s;
    for (int r = 0; r < 25; ++r) s += h.text(r) + "\n";
    return s;
}
std::string comment_lines(int n) {
    Listing l;
    for (int i = 0; i < n; ++i) l.plain("; c");
    return l.text();
}

// A failure's lines end by saying that the load could not complete; a line limit's do not. Of the
// 2100 comment lines, the message names the 1999th, where the load stops.
const ReportCase report_cases[] = {
    {"loaded", Listing().data("00000000", "start:").code("00000000", "98080000", "00000001", "INT 1").text(), true, {}, 0,
     {"64K mem was avail, script uses  0.0K", "code starts at SEG=2000 OFF=0004"}},
    {"not_a_listing", "hello\nworld\n", true, {Kind::not_a_listing}, 1,
     {"Sorry Charlie ...", "This is not a VKM TORC format .LIS file", "64K mem was avail, script uses  0.0K",
      "code starts at SEG=0000 OFF=0000"}},
    {"bad_word", bad_word_on_line_2(), false, {Kind::failure}, 2,
     {"Error...", "Line 2: an instruction word is not 8 hex digits", "File load could not complete"}},
    {"table_limit", entries(129), false, {Kind::failure}, 130,
     {"Error...", "Zintu 128 entry limit on TABLE data was exceeded", "File load could not complete"}},
    {"line_limit", comment_lines(2100), false, {Kind::line_limit}, 1999,
     {"Error...", "Zintu Currently has a 2000 line limit for .LIS files"}},
};

class LoadReportOf : public ListingTest, public ::testing::WithParamInterface<ReportCase> {};

TEST_P(LoadReportOf, SaysWhatTheLoadFoundWithoutDrawing) {
    const ReportCase& c = GetParam();
    write_file("T.LIS", c.listing);
    std::string before = screen_of(h);
    ListingLoad load;
    int told = 0;
    // Unlike the fixture's load(), this queues no key. The callback must run once for a file that
    // opened, even when the load then fails.
    LoadReport report = load_listing_file("T.LIS", load, chip_reset, [&] { ++told; });
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(report.found);
    EXPECT_EQ(report.loaded, c.loaded);
    EXPECT_EQ(report.lines, listing.line_count);
    std::vector<Kind> kinds;
    for (const LoadMessage& m : report.messages) kinds.push_back(m.kind);
    EXPECT_EQ(kinds, c.kinds);
    // A mismatch in the kinds above does not end the test, so an empty list must not be indexed
    // here. The 0 of a case without messages is never compared.
    if (!report.messages.empty()) {
        EXPECT_EQ(report.messages[0].line, c.message_line);
    }
    EXPECT_EQ(load_report_lines(report, "T.LIS"), c.lines);
    EXPECT_EQ(screen_of(h), before) << "a load draws nothing";
}

INSTANTIATE_TEST_SUITE_P(Loads, LoadReportOf, ::testing::ValuesIn(report_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ListingTest, AMissingFileReplacesNothingAndIsNamedWhole) {
    // Fills the tables first, so that a failed load that cleared them would show in the line
    // count.
    ASSERT_EQ(load(Listing().data("00000000", "start:").code("00000000", "98080000", "00000001", "INT 1")), 1);
    uint16_t lines = listing.line_count;
    ListingLoad load;
    bool told = false;
    std::string name = "a/folder/with/a/rather/long/name/that/the/box/would/cut/MISSING.LIS";
    LoadReport report = load_listing_file(name, load, chip_reset, [&] { told = true; });
    EXPECT_FALSE(told);
    EXPECT_FALSE(report.found);
    EXPECT_FALSE(report.loaded);
    EXPECT_EQ(listing.line_count, lines);
    // The 67-character name must come back uncut. The window's "Press key to continue" is not
    // among these lines.
    EXPECT_EQ(load_report_lines(report, name), std::vector<std::string>{"ERROR: Can't find file=" + name});
}

} // namespace
} // namespace zintu::test
