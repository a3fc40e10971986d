// Watched memory from the memory window's side: W on the marked byte, the range asked
// for in the fill's field style, what the card is told, the Bkpts list, and a load.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "memory/memory_watches.h"
#include "memory/open_dump.h"
#include "support/harness.h"
#include "support/temp_folder.h"

namespace zintu {
namespace {

using test::Harness;
using test::letter_key;
using test::open_dump;

// W, and the text typed into its field.
void watch(Harness& h, const std::string& after) { h.press(letter_key('w')).type(after).press(key::enter); }

// Row r of a message box's text lies on screen row 4 + r, from column 25. The padding blanks are
// cut off, so a test compares the full line and notices anything extra behind the expected
// message; a blank row gives an empty string.
std::string box_row(const Harness& h, int r) {
    std::string s = h.text(4 + r, 25, 54);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Asks the emulated card itself. The program keeps its own list in memory_watches, and a watch
// works only if both agree.
bool card_watches(Harness& h, uint32_t physical) { return h.machine().siop().write_watch().watched(physical); }

// The number typed counts the bytes after the marked one, so 3 at 1000:0011 makes a watch of 4
// bytes, 10011 to 10014. Checking 10010 and 10015 as well catches a range that is one byte too
// long at either end.
TEST(MemoryWatch, WAsksForTheBytesAfterTheMarkedOneAndTheCardWatchesThem) {
    Harness h;
    open_dump(h, "1000:0010");
    h.press(key::right).press(letter_key('w'));
    h.then([&] {
        EXPECT_EQ(h.text(17, 32, 44), "Bytes after it to watch (hex,dec,oct) 0     ") << h.screen_dump();
        EXPECT_EQ(h.char_at(15, 30), 201);  // the fill dialog's place and frame
    });
    h.type("3").press(key::enter);
    h.then([&] {
        EXPECT_EQ(box_row(h, 0), "Watching 00010011-00010014 (4 bytes):") << h.screen_dump();
        EXPECT_EQ(box_row(h, 1), "a script write there halts the chip");
        ASSERT_EQ(memory_watches.count, 1u);
        EXPECT_EQ(memory_watches.watches[0], (WatchRange{0x10011, 4}));
        EXPECT_FALSE(card_watches(h, 0x10010));
        EXPECT_TRUE(card_watches(h, 0x10011));
        EXPECT_TRUE(card_watches(h, 0x10014));
        EXPECT_FALSE(card_watches(h, 0x10015));
    });
    h.press(key::esc);  // closes the box; the memory window is as it was
    h.then([&] { EXPECT_EQ(h.text(8, 2, 9), "1000:0010") << h.screen_dump(); });
    h.run();
}

// On the first byte of a watch, W removes it without asking for a length, so no text follows the
// second W. The whole range goes: 0x0f had made a watch of 16 bytes.
TEST(MemoryWatch, WOnAWatchsFirstByteRemovesIt) {
    Harness h;
    open_dump(h, "1000:0010");
    watch(h, "0x0f");
    h.press(key::esc).press(letter_key('w'));
    h.then([&] {
        EXPECT_EQ(box_row(h, 0), "Watch at 00010010 removed") << h.screen_dump();
        EXPECT_EQ(memory_watches.count, 0u);
        EXPECT_FALSE(card_watches(h, 0x10010));
    });
    h.run();
}

struct Refusal {
    const char* name;
    const char* start;
    const char* after;
    std::vector<std::string> message;
};

class MemoryWatchRange : public ::testing::TestWithParam<Refusal> {};

TEST_P(MemoryWatchRange, ThatCannotBeWatchedIsRefusedAndNothingIsWatched) {
    Harness h;
    open_dump(h, GetParam().start);
    watch(h, GetParam().after);
    h.then([&] {
        for (size_t i = 0; i < GetParam().message.size(); ++i) EXPECT_EQ(box_row(h, int(i)), GetParam().message[i]);
        EXPECT_EQ(memory_watches.count, 0u);
    });
    h.run();
}

// From offset fff0, 16 bytes after the marked one would end at 10000, one past the last offset
// ffff. The message gives the count in decimal although it was typed as 0x10.
INSTANTIATE_TEST_SUITE_P(Cases, MemoryWatchRange, ::testing::Values(
    Refusal{"negative", "1000:0000", "-2", {"Watch of -2 bytes after it is negative:", "nothing is watched"}},
    Refusal{"past_the_segment", "1000:fff0", "0x10",
            {"Watch of 16 bytes after offset fff0", "passes the end of the segment:", "nothing is watched"}}),
    [](const auto& info) { return std::string(info.param.name); });

// From fff0, 15 more bytes end exactly at ffff, which a watch may include, while a fill that
// reaches ffff is refused. The second watch starts inside the first but not on its first byte, so
// W adds it instead of removing the first.
TEST(MemoryWatch, UpToTheSegmentsLastByteAndAWatchOfOneByteAreWatched) {
    Harness h;
    open_dump(h, "1000:fff0");
    watch(h, "15");
    h.press(key::esc).press(key::right);
    watch(h, "");  // no number: the marked byte alone
    h.then([&] {
        ASSERT_EQ(memory_watches.count, 2u);
        EXPECT_EQ(memory_watches.watches[0], (WatchRange{0x1fff0, 16}));
        EXPECT_EQ(memory_watches.watches[1], (WatchRange{0x1fff1, 1}));
    });
    h.run();
}

TEST(MemoryWatch, ANinthIsRefused) {
    Harness h;
    open_dump(h, "1000:0000");
    // Watches single bytes from 10000 upward, stepping right after each one. The table is full
    // after 10007, so the ninth, at 10008, must reach neither the list nor the card.
    for (int k = 0; k < 9; ++k) {
        watch(h, "0");
        h.press(key::esc).press(key::right);
    }
    h.then([&] {
        EXPECT_EQ(memory_watches.count, 8u);
        EXPECT_FALSE(card_watches(h, 0x10008));
    });
    h.run();
}

// Down adds 16 and right adds 1, which takes the marker from 10010 to 10021 for the second watch.
// The list shows the watches in the order they were made, below the lines about breakpoints.
TEST(MemoryWatch, BkptsListsTheWatchesAfterTheBreakpoints) {
    Harness h;
    open_dump(h, "1000:0010");
    watch(h, "3");
    h.press(key::esc).press(key::down).press(key::right);
    watch(h, "0");
    h.press(key::esc).press(key::esc).press(key::esc).press(letter_key('b'));  // box, window, pull-down
    h.then([&] {
        EXPECT_EQ(h.text(4, 26, 27), "No Break points to Show ...") << h.screen_dump();
        EXPECT_EQ(h.text(5, 26, 22), "No Break Points found.");
        EXPECT_EQ(h.text(6, 26, 15), "Watched memory:");
        EXPECT_EQ(h.text(7, 28, 28), "00010010-00010013 (4 bytes) ");
        EXPECT_EQ(h.text(8, 28, 27), "00010021-00010021 (1 byte) ");
        EXPECT_EQ(h.char_at(14, 24), 200);  // the list's usual ten rows
    });
    h.run();
}

TEST(MemoryWatch, ALoadDropsEveryWatch) {
    test::TempFolder folder;
    std::ofstream("T.LIS") << "   1 00000000  98080000 00000001 INT 1\n";
    Harness h;
    open_dump(h, "1000:0010");
    watch(h, "3");
    // The memory window must be closed first: inside it, f would open the fill dialog instead of
    // the menu.
    h.press(key::esc).press(key::esc).press(key::esc);
    h.then([&] { EXPECT_EQ(memory_watches.count, 1u); });
    // The first Enter takes the file name; the second answers the wait for a key with which a load
    // ends.
    h.press(letter_key('f')).press(letter_key('o')).type("T").press(key::enter).press(key::enter);
    h.then([&] {
        EXPECT_EQ(memory_watches.count, 0u);
        EXPECT_FALSE(card_watches(h, 0x10010));
    });
    h.run();
}

} // namespace
} // namespace zintu
