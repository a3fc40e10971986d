/*
 * Drives pick_menu and message_box with queued keys and checks what they return, what they leave
 * in the menu record and what stands on the screen. A test starts the Harness screen, queues its
 * keys and then makes the call that reads them; a check queued with then runs while that call is
 * still on. Grid owns the menu's items and its record, so a second pick on the same Grid meets
 * whatever the first one left open or remembered. The resident menu's hooks report through a
 * global log, which its test clears first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chip_window/bit_list.h"
#include "chip/register_table.h"
#include "screen/video.h"
#include "screen/window.h"
#include "support/harness.h"
#include "ui/message_box.h"
#include "ui/pick_menu.h"

namespace zintu {
namespace {

using test::Harness;

// A menu of `count` items laid out column by column, `rows` to a column, 10 apart;
// item k has code k + 1 and, for the first three, the hot keys A, B, C.
class Grid {
public:
    Grid(int count, int rows) {
        for (int k = 0; k < count; ++k) {
            texts_.push_back("item" + std::to_string(k));
            const uint16_t hot_keys[] = {0x1E, 0x30, 0x2E};  // A, B, C
            uint16_t hot = k < 3 ? hot_keys[k] : 0;
            // With 8 rows, item 10 lands at row 2, column 10. The text stays null until all the
            // strings are in place.
            items_.push_back({int16_t(k % rows), int16_t(10 * (k / rows)), nullptr, uint16_t(k + 1), hot});
        }
        // Taken only now: texts_ moves its strings when it grows, and a short string keeps its
        // characters inside itself, so an earlier c_str() would dangle.
        for (int k = 0; k < count; ++k) items_[size_t(k)].text = texts_[size_t(k)].c_str();
        // The end mark goes in before data() is taken, as this push may move the items.
        items_.push_back(menu_end);
        record.items = items_.data();
        // An index that leaves out the end mark: 39 for 40 items. With a count of 0 it would wrap
        // to 65535, so a Grid needs at least one item.
        record.last = uint16_t(count - 1);
    }
    uint16_t pick(int mode = menu_stay_open) { return pick_menu(0, 2, 2, 60, 8, 0x71, 0x01, &record, mode); }

    // Points into items_, whose texts point into texts_; a copied Grid would still use the vectors
    // of the first.
    MenuRecord record;

private:
    std::vector<std::string> texts_;
    std::vector<MenuItem> items_;
};

// Keys are pressed from the first item with Enter added by the test, and picked_code is the index
// reached plus one.
struct GridMove {
    const char* name;
    int count;
    std::vector<uint16_t> keys;
    uint16_t picked_code;
};

class GridWrap : public ::testing::TestWithParam<GridMove> {};

TEST_P(GridWrap, MovesAndWrapsLikeColumnsOfEight) {
    Harness h;
    h.start_screen();
    Grid grid(GetParam().count, 8);
    for (uint16_t k : GetParam().keys) h.press(k);
    h.press(key::enter);
    EXPECT_EQ(grid.pick(), GetParam().picked_code);
}

// Forty items fill five columns; 37 leave items 32 to 36 in the last. Down then Left goes from
// item 1 to 33, code 34. Six Downs and three Rights reach item 30 in row 6, which the last column
// lacks, so the fourth Right lands on item 6, code 7.
INSTANTIATE_TEST_SUITE_P(Keys, GridWrap, ::testing::Values(
    GridMove{"up_from_first_goes_to_last", 40, {key::up}, 40},
    GridMove{"down_from_last_goes_to_first", 40, {key::up, key::down}, 1},
    GridMove{"down_from_column_bottom_goes_to_next_top", 40, {key::right, key::up, key::down}, 9},
    GridMove{"right_moves_a_column", 40, {key::right, key::right}, 17},
    GridMove{"left_from_first_column_goes_to_last_column", 40, {key::down, key::down, key::left}, 35},
    GridMove{"right_from_last_column_goes_to_first_column", 40, {key::down, key::left, key::right}, 2},
    GridMove{"left_skips_a_too_short_last_column", 37, {key::up, key::up, key::left}, 31},
    GridMove{"left_into_a_short_last_column_that_has_the_row", 37, {key::down, key::left}, 34},
    GridMove{"right_past_a_short_last_column_wraps_to_the_first", 37,
             {key::down, key::down, key::down, key::down, key::down, key::down, key::right, key::right, key::right,
              key::right}, 7}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PickMenu, EscClosesAMode1MenuAndTheNextCallStartsOnTheFirstItem) {
    Harness h;
    h.start_screen();
    Grid grid(4, 4);
    h.press({key::down, key::down, key::enter});
    EXPECT_EQ(grid.pick(), 3);
    EXPECT_EQ(grid.record.open, 1);
    h.press(key::esc);
    EXPECT_EQ(grid.pick(), menu_escape);
    // Esc must clear open, or the next call would take the menu as still standing.
    EXPECT_EQ(grid.record.open, 0);
    EXPECT_EQ(h.char_at(3, 3), ' ') << "the window is gone";
    h.press(key::enter);
    // Enter alone gives code 1, not 3, so the earlier position went with the window.
    EXPECT_EQ(grid.pick(), 1);
}

TEST(PickMenu, Mode1RemembersAPickByEnterOrHotKey) {
    Harness h;
    h.start_screen();
    Grid grid(4, 4);
    h.press(test::shift_key('c'));
    EXPECT_EQ(grid.pick(), 3);
    // Item 2 stands at screen row 5 from column 3, and its text is five cells long.
    EXPECT_TRUE(h.attr_span(5, 3, 5, 0x71)) << "after a hot key nothing is highlighted";
    // Runs when the second call waits for its key, so the highlight must be back on item 2 before
    // Enter.
    h.then([&] { EXPECT_TRUE(h.attr_span(5, 3, 5, 0x17)); });
    h.press(key::enter);
    EXPECT_EQ(grid.pick(), 3);
    EXPECT_TRUE(h.attr_span(5, 3, 5, 0x17)) << "after Enter the pick stays highlighted";
}

TEST(PickMenu, Mode0ClosesAfterAPickAndStartsAgainOnTheFirstItem) {
    Harness h;
    h.start_screen();
    Grid grid(4, 4);
    h.press({key::down, key::enter});
    EXPECT_EQ(grid.pick(menu_close_after_pick), 2);
    EXPECT_EQ(grid.record.open, 0);
    // The record still names item 1 after the close, yet the next call starts on item 0.
    EXPECT_EQ(grid.record.current, 1);
    h.press(key::enter);
    EXPECT_EQ(grid.pick(menu_close_after_pick), 1);
}

TEST(PickMenu, AMenuThatCannotOpenReturnsEscape) {
    Harness h;
    h.start_screen();
    Grid grid(4, 4);
    // Only the row differs from Grid::pick. No key is queued, as the call must return before it
    // reads one.
    EXPECT_EQ(pick_menu(0, 30, 2, 60, 8, 0x71, 0x01, &grid.record, menu_stay_open), menu_escape);
    EXPECT_EQ(grid.record.window, nullptr);
}

// What the hooks of a resident menu saw.
struct HookLog {
    int opened = 0;
    WindowHandle window = nullptr;
    std::vector<std::pair<uint8_t, int>> keys;  // scan code, current item
};
// The hooks take no context argument, so they can report only through a global.
HookLog hook_log;
void log_open(WindowHandle w) {
    ++hook_log.opened;
    hook_log.window = w;
}
// The / key jumps to item 3; every other key leaves the item where it was.
int log_key(uint8_t scan_code, int current) {
    hook_log.keys.emplace_back(scan_code, current);
    return scan_code == scan::slash ? 3 : current;
}

TEST(PickMenu, AResidentMenuOpensOnceAndGivesItsOwnKeysToItsHooks) {
    Harness h;
    h.start_screen();
    hook_log = HookLog{};
    Grid grid(4, 4);
    // The hooks must be set before the first pick, the one that opens the window and calls
    // on_open.
    grid.record.on_open = log_open;
    grid.record.on_key = log_key;
    EXPECT_EQ(grid.pick(menu_resident), menu_escape);  // opens and returns without a key
    EXPECT_EQ(hook_log.opened, 1);
    EXPECT_EQ(hook_log.window, grid.record.window);

    // A hot key picks nothing here; / moves through the hook; Down still moves.
    h.press({test::letter_key('a'), key::down, key_word_for_char('/'), key::down, key::enter});
    EXPECT_EQ(grid.pick(menu_resident), 1);  // item 3 plus one, wrapped to item 0
    // The hook gets the item as it was before its key: 1 for the slash, and 3 only after it.
    EXPECT_EQ(hook_log.keys, (std::vector<std::pair<uint8_t, int>>{
                                 {scan::space, 0}, {scan::slash, 1}, {scan::space, 3}}));
    h.press(key::esc);
    EXPECT_EQ(grid.pick(menu_resident), menu_escape);
    EXPECT_EQ(grid.record.open, 1);  // Esc leaves it standing
    EXPECT_EQ(hook_log.opened, 1);
}

TEST(PickMenu, HighlightSwapsTheNibblesAndKeepsBlinkAndIntensity) {
    EXPECT_EQ(highlight_attr(0x71), 0x17);
    EXPECT_EQ(highlight_attr(0x07), 0x70);
    EXPECT_EQ(highlight_attr(0x03), 0x30);
    // Blink and intensity are both set here: background 1 and foreground 4 change places, and bits
    // 7 and 3 stay.
    EXPECT_EQ(highlight_attr(0x9C), 0xC9);
    EXPECT_EQ(highlight_attr(0xF8), 0x8F);
}

TEST(MessageBox, ShowsTheTextAndReturnsTheClosingScanCode) {
    Harness h;
    h.start_screen();
    // The box stands only while message_box waits, so its cells are checked from inside the call.
    h.then([&] {
        EXPECT_EQ(h.char_at(3, 24), 201);
        EXPECT_EQ(h.char_at(14, 79), 188);
        EXPECT_EQ(h.attr_at(3, 24), 0x0C);
        EXPECT_EQ(h.text(4, 25, 54), std::string("Line one") + std::string(46, ' '));
        // Columns 25 to 78 lie between the borders at 24 and 79, which leaves 54 of the 60
        // characters.
        EXPECT_EQ(h.text(5, 25, 54), std::string(54, 'x')) << "text beyond the edge is dropped";
        EXPECT_EQ(h.text(6, 25, 5), "last ");
        EXPECT_EQ(hardware_cursor().row, 25);
    });
    h.press(test::letter_key('q'));
    std::string text = "Line one\n" + std::string(60, 'x') + "\nlast";
    EXPECT_EQ(message_box(text.c_str(), 0x0C), 0x10);
    EXPECT_EQ(h.char_at(3, 24), ' ');
}

TEST(MessageBox, ListsTheEightBitsOfAStatusRegister) {
    Harness h;
    h.start_screen();
    // 0x84 sets bits 7 and 2, so the rows for those two show 1 and the other six show 0.
    register_table[reg::DSTAT].last_low_byte = 0x84;
    h.then([&] {
        EXPECT_EQ(h.text(4, 25, 22), "DMA Interrupt received");
        EXPECT_EQ(h.text(5, 25, 10), "DSTAT=0x84");
        const char* expected[8] = {" 1  = (7) DMA FIFO Empty",
                                   " 0  = (6) (Reserved)",
                                   " 0  = (5) (Reserved)",
                                   " 0  = (4) Aborted",
                                   " 0  = (3) SCRIPT step interrupt",
                                   " 1  = (2) SCRIPT interrupt instruction received",
                                   " 0  = (1) Watchdog timeout detected",
                                   " 0  = (0) Illegal instruction detected"};
        for (int b = 0; b < 8; ++b) {
            // Bit 7 comes first, right below the two text lines, so bit 2 is on row 11.
            int row = 6 + b;
            EXPECT_EQ(h.text(row, 25, int(strlen(expected[b]))), expected[b]);
            EXPECT_TRUE(h.attr_span(row, 25, 3, 0x74)) << row;
            EXPECT_TRUE(h.attr_span(row, 28, 10, 0x0A)) << row;
        }
    });
    h.press(key::esc);
    EXPECT_EQ(message_box("DMA Interrupt received\nDSTAT=0x84", 0x0A,
                          bit_lines(reg::DSTAT, register_table[reg::DSTAT].last_low_byte, 0x74)), scan::esc);
}

} // namespace
} // namespace zintu
