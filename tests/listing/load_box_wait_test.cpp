// The load box ends with a wait for a key in words that say nothing of it: the status
// row says "Press a key" while it waits, and is given back after; so does the wait
// after a file that is not there.
#include <gtest/gtest.h>

#include <string>

#include "listing_fixture.h"

namespace zintu::test {
namespace {

Listing numbered_lines(int count) {
    Listing l;
    for (int i = 0; i < count; ++i) l.plain("; line");
    return l;
}

struct WaitCase {
    const char* name;
    int lines;  // of the listing loaded
    const char* box_line;  // in the load window's text while it waits
};

class LoadBoxWait : public ListingTest, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(LoadBoxWait, SaysPressAKeyOnTheStatusRow) {
    std::string row_before;
    h.start_screen();
    write_file("T.LIS", numbered_lines(GetParam().lines).text());
    row_before = h.text(24, 0, 80);
    h.then([&] {
        EXPECT_NE(window_text().find(GetParam().box_line), std::string::npos) << window_text();
        EXPECT_EQ(h.text(24, 0, 12), "Press a key ");
        EXPECT_TRUE(h.attr_span(24, 0, 11, 0x70));
    });
    h.press(key::enter);
    load_file("T.LIS");
    EXPECT_EQ(h.text(24, 0, 80), row_before) << "the status row was not given back";
}

INSTANTIATE_TEST_SUITE_P(Loads, LoadBoxWait,
                         ::testing::Values(WaitCase{"loaded", 3, "code starts at SEG="},
                                           WaitCase{"line_limit", 1999, "line limit"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The missing file's wait is a last wait of the load box too: its own words in the box,
// and "Press a key" on the status row as after every other.
TEST_F(ListingTest, AMissingFileSaysItsOwnPressKeyAndPressAKeyOnTheStatusRow) {
    h.start_screen();
    std::string row_before = h.text(24, 0, 80);
    h.then([&] {
        EXPECT_NE(window_text().find("Press key to continue"), std::string::npos);
        EXPECT_EQ(h.text(24, 0, 12), "Press a key ");
        EXPECT_TRUE(h.attr_span(24, 0, 11, 0x70));
    });
    h.press(key::enter);
    EXPECT_EQ(load_file("NONE.LIS"), 0);
    EXPECT_EQ(h.text(24, 0, 80), row_before) << "the status row was not given back";
}

} // namespace
} // namespace zintu::test
