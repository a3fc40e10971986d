/*
 * Drives the memory window with scripted keys and compares the text screen, the machine's memory
 * and the recorded bus accesses with what is expected. Keys and checks are queued in order, a
 * check queued with then running once the keys before it have been handled; run plays the script
 * and leaves the screen as it stood at the last key. Tests that count accesses clear the recording
 * in such a check, so that start-up and the drawing of the first page don't show in it. The
 * helpers at the top share one set of screen positions, so a change of layout is made there.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "chip/recording_bus.h"
#include "memory/memory_window.h"
#include "memory/open_dump.h"
#include "screen/window.h"
#include "support/harness.h"

namespace zintu {
namespace {

using test::Harness;
using test::letter_key;
using test::open_dump;
using test::RecordingBus;

// Screen cell of the memory window's inside (0, 0); its frame's top line carries the title.
constexpr int dump_top = 8;
// Columns inside the window are counted from here: the address from 0, the marker cell of byte k
// at 10 + 3k, its digits at 11 + 3k, and its character at 59 + k. The last character is at 74,
// which makes a row 75 wide.
constexpr int dump_left = 2;
constexpr int title_row = 7;
// Text mode attributes carry the background in the high digit and the foreground in the low one:
// the marker is light grey on black, the rest of the window light grey on blue.
constexpr int marker_attr = 0x07;
constexpr int window_attr = 0x17;

std::string dump_row(const Harness& h, int r) { return h.text(dump_top + r, dump_left, 75); }
// Nine characters hold segment:offset, or eight linear digits and their colon.
std::string row_address(const Harness& h, int r) { return h.text(dump_top + r, dump_left, 9); }
std::string byte_digits(const Harness& h, int r, int k) { return h.text(dump_top + r, dump_left + 11 + 3 * k, 2); }
char byte_char(const Harness& h, int r, int k) { return char(h.char_at(dump_top + r, dump_left + 59 + k)); }

// The title on the frame's top line without the frame around it.
std::string title(const Harness& h) {
    // Reads the 76 cells between the frame's corners at columns 1 and 78. Only the frame's double
    // line is stripped, so the blanks around the title stay and are part of what tests compare.
    std::string s = h.text(title_row, 2, 76);
    size_t first = s.find_first_not_of('\xCD');
    size_t last = s.find_last_not_of('\xCD');
    // A top line made up of nothing but frame characters has no title and gives an empty string.
    return first == std::string::npos ? "" : s.substr(first, last - first + 1);
}

// The count shows whether an old marker was left behind when it moved; row and column are those of
// the last one found, or -1 if there is none.
struct Marker {
    int row = -1, column = -1, count = 0;
};

// Every '>' in a marker cell (just left of a byte's digits).
Marker find_marker(const Harness& h) {
    Marker m;
    for (int r = 0; r < 8; ++r)
        for (int k = 0; k < 16; ++k)
            if (h.char_at(dump_top + r, dump_left + 10 + 3 * k) == '>') {
                m.row = r;
                m.column = k;
                ++m.count;
            }
    return m;
}

// Copies straight into the machine's memory block, so a test can prepare bytes without going
// through the program under test.
void put_bytes(Harness& h, uint32_t physical, const std::vector<uint8_t>& bytes) {
    std::memcpy(h.machine().memory_block(physical, uint32_t(bytes.size())), bytes.data(), bytes.size());
}

uint8_t byte_at(Harness& h, uint32_t physical) { return h.machine().mem_read(physical); }

// ---- the page ------------------------------------------------------------------

struct AddressForm {
    const char* name;
    // Command-line arguments given to run; they choose between segment:offset and linear row
    // addresses.
    std::vector<std::string> args;
    const char* first_address;  // the row addresses with their blank, columns 0 to 9
    const char* last_address;
};

class DumpPage : public ::testing::TestWithParam<AddressForm> {};

TEST_P(DumpPage, ShowsAddressesBytesAndCharactersWithTheMarkerOnTheFirstByte) {
    const AddressForm& form = GetParam();
    Harness h;
    // The bytes lie on both sides of the limits for printing: 1F becomes a dot and 20 a blank, 7F
    // is shown as it is and 80 becomes a dot. Control codes such as 0A and 0D must be dots too, or
    // they would disturb the row.
    put_bytes(h, 0x10010, {0x41, 0x7F, 0x80, 0x1F, 0x20, 0x7E, 0x00, 0xFF, 0x5A, 0x61, 0x0A, 0x0D, 0x09, 0x1B, 0xC9, 0x30});
    open_dump(h, "1000:0010");
    h.run(form.args);
    EXPECT_EQ(dump_row(h, 0), std::string(form.first_address) +
                                  ">41 7f 80 1f 20 7e 00 ff-5a 61 0a 0d 09 1b c9 30 "
                                  "A\x7f.. ~..Za.....0")
        << h.screen_dump();
    EXPECT_EQ(dump_row(h, 7), std::string(form.last_address) + " 00 00 00 00 00 00 00 00-00 00 00 00 00 00 00 00 ................");
    EXPECT_EQ(title(h), " Memory Dump Converted Address = 00010010 ");
    Marker m = find_marker(h);
    EXPECT_EQ(m.count, 1);
    EXPECT_EQ(m.row, 0);
    EXPECT_EQ(m.column, 0);
    EXPECT_EQ(h.attr_at(dump_top, dump_left + 10), marker_attr);
    // From column 11 to the row's last character at 74, only the window's own colour may appear;
    // the marker's colour must not spread to the digits beside it.
    EXPECT_TRUE(h.attr_span(dump_top, dump_left + 11, 64, window_attr));
    EXPECT_EQ(h.char_at(title_row, 1), 201);  // frame at row 7, column 1 ...
    EXPECT_EQ(h.char_at(dump_top + 8, 78), 188);  // ... to row 16, column 78
}

INSTANTIATE_TEST_SUITE_P(Forms, DumpPage, ::testing::Values(
    AddressForm{"segment_offset", {}, "1000:0010 ", "1000:0080 "},
    AddressForm{"linear_with_option_L", {"L"}, "00010010: ", "00010080: "},
    AddressForm{"linear_with_lower_case_l", {"linear"}, "00010010: ", "00010080: "}),
    [](const auto& info) { return std::string(info.param.name); });

// Calls open_memory_window directly instead of going through the menu. The keys and checks are
// queued first because the call returns only when Esc closes the window. No key left over means
// that Esc was used by the window.
TEST(DumpPage, OpenedFromTheCodeWindowCarriesItsTitle) {
    Harness h;
    h.start_screen();
    h.then([&] { EXPECT_EQ(title(h), " CODE MEM Converted Address = 00020010 "); });
    h.press(key::right);
    h.then([&] { EXPECT_EQ(title(h), " CODE MEM Converted Address = 00020011 "); });
    h.press(key::esc);
    open_memory_window(FarPtr{0x2000, 0x0010}, "CODE MEM");
    EXPECT_EQ(h.console().keys_left(), 0u);
}

// ---- moving ----------------------------------------------------------------------

struct Move {
    // The keys are pressed after the window opens at start. The converted address belongs to the
    // marked byte, not to the top of the page: segment times 16 plus the byte's offset.
    const char* name;
    const char* start;
    std::vector<uint16_t> keys;
    const char* first_address;
    const char* second_address;
    int row, column;
    const char* converted;
};

class DumpMoves : public ::testing::TestWithParam<Move> {};

TEST_P(DumpMoves, PageAndMarkerFollowTheKeys) {
    const Move& mv = GetParam();
    Harness h;
    open_dump(h, mv.start);
    for (uint16_t k : mv.keys) h.press(k);
    h.run();
    EXPECT_EQ(row_address(h, 0), mv.first_address) << h.screen_dump();
    EXPECT_EQ(row_address(h, 1), mv.second_address);
    Marker m = find_marker(h);
    EXPECT_EQ(m.count, 1);
    EXPECT_EQ(m.row, mv.row);
    EXPECT_EQ(m.column, mv.column);
    EXPECT_EQ(title(h), std::string(" Memory Dump Converted Address = ") + mv.converted + " ");
    // This cell, 10 + 3 * 8, is also the marker cell of byte 8. The dash is found on all rows
    // because no case ends with the marker on that byte.
    for (int r = 0; r < 8; ++r) EXPECT_EQ(h.char_at(dump_top + r, dump_left + 34), '-') << "row " << r;
}

std::vector<uint16_t> repeat(uint16_t key, int times) { return std::vector<uint16_t>(size_t(times), key); }

// Offsets wrap in 16 bits and the segment never changes: a page up from d000:0000 gives 0000 - 80
// = ff80. In the page at 1000:fff0 the second row is 1000:0000, so its byte 1 converts to 00010001
// and not 00020001. Left and right stay on their row; up and down scroll by one row at the page's
// edges.
INSTANTIATE_TEST_SUITE_P(Keys, DumpMoves, ::testing::Values(
    Move{"pgup_wraps_inside_the_segment", "d000:0000", {key::pgup}, "d000:ff80", "d000:ff90", 0, 0, "000dff80"},
    Move{"pgdn", "d000:0000", {key::pgdn}, "d000:0080", "d000:0090", 0, 0, "000d0080"},
    Move{"space_pages_like_pgdn", "d000:0000", {key::space, key::space}, "d000:0100", "d000:0110", 0, 0, "000d0100"},
    Move{"pgdn_wraps_inside_the_segment", "d000:ff80", {key::pgdn}, "d000:0000", "d000:0010", 0, 0, "000d0000"},
    Move{"up_on_row_0_scrolls_back_a_row", "d000:0100", {key::up}, "d000:00f0", "d000:0100", 0, 0, "000d00f0"},
    Move{"up_at_offset_0_wraps", "d000:0000", {key::up}, "d000:fff0", "d000:0000", 0, 0, "000dfff0"},
    Move{"down_inside_the_page", "d000:0000", repeat(key::down, 7), "d000:0000", "d000:0010", 7, 0, "000d0070"},
    Move{"down_on_row_7_scrolls_a_row", "d000:0000", repeat(key::down, 8), "d000:0010", "d000:0020", 7, 0, "000d0080"},
    Move{"up_after_down_stays_on_the_page", "d000:0000", {key::down, key::down, key::up}, "d000:0000", "d000:0010", 1, 0, "000d0010"},
    Move{"left_on_column_0_wraps_on_the_row", "d000:0000", {key::down, key::left}, "d000:0000", "d000:0010", 1, 15, "000d001f"},
    Move{"right_on_column_15_wraps_on_the_row", "d000:0000", {key::left, key::right}, "d000:0000", "d000:0010", 0, 0, "000d0000"},
    Move{"right_past_the_separator", "d000:0000", repeat(key::right, 9), "d000:0000", "d000:0010", 0, 9, "000d0009"},
    Move{"converted_address_of_a_byte_past_the_wrap", "1000:fff0", {key::down, key::right}, "1000:fff0", "1000:0000", 1, 1, "00010001"},
    Move{"other_keys_are_ignored", "d000:0000",
         {letter_key('x'), key::home, key::end, key::tab, key::f1, key::del, key::backspace, key::ins}, "d000:0000", "d000:0010", 0, 0, "000d0000"}),
    [](const auto& info) { return std::string(info.param.name); });

// Memory may answer differently on another read, and a read of a device can have effects, so
// moving the marker must not touch the bus.
TEST(DumpMoves, ReadsMemoryOnlyWhenThePageMoves) {
    Harness h;
    RecordingBus bus{h.machine()};
    open_dump(h, "1000:0000");
    h.then([&] { bus.clear(); });
    // These keys stay on the page: right, down, left to column 0, left again around to column 15,
    // and up to row 0. The q has no meaning in the window.
    h.press({key::right, key::down, key::left, key::left, key::up, letter_key('q')});
    h.then([&] {
        EXPECT_EQ(bus.trace(), "");
        bus.clear();
    });
    h.press(key::pgdn);
    h.then([&] {
        // One page is 8 rows of 16 bytes. The reads must come once per byte and in rising order,
        // starting 80 hex above the old page.
        ASSERT_EQ(bus.log.size(), 128u);
        for (uint32_t i = 0; i < 128; ++i) {
            EXPECT_EQ(bus.log[i].kind, test::BusAccess::mem_read);
            EXPECT_EQ(bus.log[i].address, 0x10080 + i);
        }
    });
    h.run();
}

// ---- the start address -----------------------------------------------------------

struct AddressText {
    const char* name;
    const char* field;  // what the field holds at Enter
    const char* opens;  // the first row's address, or null: a message and no dump
};

class StartAddress : public ::testing::TestWithParam<AddressText> {};

TEST_P(StartAddress, OpensOnlyOnASegmentAndAnOffset) {
    const AddressText& a = GetParam();
    Harness h;
    RecordingBus bus{h.machine()};
    h.then([&] { bus.clear(); });  // start-up's register reads
    open_dump(h, a.field);
    h.run();
    if (a.opens != nullptr) {
        EXPECT_EQ(row_address(h, 0), a.opens) << h.screen_dump();
    } else {
        // The message quotes the field as it was at Enter, blanks included, so the expected text
        // is built from the same string that was typed.
        std::string first_line = std::string("Start Address \"") + a.field + "\"";
        EXPECT_EQ(h.text(4, 25, int(first_line.size())), first_line) << h.screen_dump();
        EXPECT_EQ(h.text(5, 25, 27), "is not a hex Segment:Offset");
        EXPECT_EQ(h.char_at(title_row, 1), 176);  // no memory window beneath: the main screen's shade
        EXPECT_EQ(bus.writes(), "");
    }
}

// Blanks may stand before either number or between the segment and the colon, but other characters
// there spoil the address: in "1z  :0000" the number ends at the z, where a colon is needed. After
// the offset the rest is ignored, so 12zz reads as 12.
INSTANTIATE_TEST_SUITE_P(Texts, StartAddress, ::testing::Values(
    AddressText{"full", "b800:00a0", "b800:00a0"},
    AddressText{"short_segment_before_the_colon", "12  :0010", "0012:0010"},
    AddressText{"blanks_before_the_segment", "  40:0010", "0040:0010"},
    AddressText{"short_offset", "4000:1   ", "4000:0001"},
    AddressText{"text_after_the_offset_is_ignored", "1000:12zz", "1000:0012"},
    AddressText{"upper_case_digits", "ABCD:EF01", "abcd:ef01"},
    AddressText{"no_segment", "    :0000", nullptr},
    AddressText{"no_offset", "b800:    ", nullptr},
    AddressText{"letters", "zz00:0000", nullptr},
    AddressText{"junk_after_the_segment", "1z  :0000", nullptr},
    AddressText{"offset_of_letters", "1000:xyz ", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// The prompt offers the last text entered, even one that was refused. The inner block ends the
// first harness before the second is made, which stands for a new start of the program and brings
// back D000:0000.
TEST(StartAddress, IsOfferedAgainUntilTheProgramStartsAfresh) {
    auto prompt_field = [](const Harness& h) { return h.text(6, 44, 9); };
    {
        Harness h;
        h.press(letter_key('w')).press(letter_key('m'));
        h.then([&] { EXPECT_EQ(prompt_field(h), "D000:0000") << h.screen_dump(); });
        h.type("10000010").press(key::esc);  // Esc takes the text too
        h.then([&] { EXPECT_EQ(row_address(h, 0), "1000:0010"); });
        // Esc closes the window back to its pull-down, so m alone opens the prompt again.
        h.press(key::esc).press(letter_key('m'));
        h.then([&] { EXPECT_EQ(prompt_field(h), "1000:0010"); });
        // Typing zz replaces the segment and leaves the offset 0010. Enter brings the refusal and
        // Esc closes its box.
        h.type("zz").press(key::enter).press(key::esc).press(letter_key('m'));
        h.then([&] { EXPECT_EQ(prompt_field(h), "zz__:0010"); });  // blanks shown as the fill
        h.run();
    }
    Harness fresh;
    fresh.press(letter_key('w')).press(letter_key('m'));
    fresh.run();
    EXPECT_EQ(prompt_field(fresh), "D000:0000");
}

// ---- poke ------------------------------------------------------------------------

struct Poke {
    const char* name;
    const char* start;
    std::vector<uint16_t> moves;  // before Enter
    int column;                   // of the poked byte, on row 0
    std::string typed;            // into the field, then Enter (or the keys below)
    std::vector<uint16_t> keys;   // after the text; Enter when empty
    const char* field_before;     // what the field offers
    const char* shown;            // digits shown afterwards
    char shown_char;
    const char* trace;            // every memory access from Enter on
};

class PokeByte : public ::testing::TestWithParam<Poke> {};

// A poke reads the byte to offer it, writes it if the field holds a number, and reads it again for
// the display. The page therefore shows what memory really holds, which need not be what was
// typed.
TEST_P(PokeByte, WritesTheTypedByteAndShowsWhatMemoryHolds) {
    const Poke& p = GetParam();
    Harness h;
    // Planted before the window opens, so the first page already shows it. The cases that use it
    // start at 1000:0000 and press left, which wraps to column 15, address 1000F.
    put_bytes(h, 0x1000F, {0xAB});
    RecordingBus bus{h.machine()};
    open_dump(h, p.start);
    for (uint16_t k : p.moves) h.press(k);
    // The page is drawn by now; clearing here makes the trace begin with the read caused by Enter.
    h.then([&] { bus.clear(); });
    h.press(key::enter);
    // The field offers upper case digits while the page shows lower case, hence AB here and ab
    // afterwards when nothing is written.
    h.then([&] { EXPECT_EQ(byte_digits(h, 0, p.column), p.field_before); });
    h.type(p.typed);
    if (p.keys.empty()) h.press(key::enter);
    for (uint16_t k : p.keys) h.press(k);
    h.then([&] { EXPECT_EQ(bus.trace(), p.trace); });
    h.run();
    EXPECT_EQ(byte_digits(h, 0, p.column), p.shown) << h.screen_dump();
    EXPECT_EQ(byte_char(h, 0, p.column), p.shown_char);
    Marker m = find_marker(h);
    EXPECT_EQ(m.row, 0);
    // The marker steps to the next byte so that a run of bytes can be poked one after another.
    // From column 15 it goes to column 0 of the same row.
    EXPECT_EQ(m.column, (p.column + 1) % 16);
}

// A field without a number leaves two reads and no write in the trace. In ROM and at an address
// where nothing answers, the write does go out, but the second read returns the old EA or FF, and
// that is what the page shows.
INSTANTIATE_TEST_SUITE_P(Cases, PokeByte, ::testing::Values(
    Poke{"ram", "1000:0000", {key::left}, 15, "5a", {}, "AB", "5a", 'Z', "m1000f m1000f=5a m1000f"},
    Poke{"one_digit", "1000:0000", {key::left}, 15, "7", {}, "AB", "07", '.', "m1000f m1000f=07 m1000f"},
    Poke{"esc_still_pokes", "1000:0000", {key::left}, 15, "41", {key::esc}, "AB", "41", 'A', "m1000f m1000f=41 m1000f"},
    Poke{"blanked_field_writes_nothing", "1000:0000", {key::left}, 15, "", {key::del, key::enter}, "AB", "ab", '.', "m1000f m1000f"},
    Poke{"letters_write_nothing", "1000:0000", {key::left}, 15, "zz", {}, "AB", "ab", '.', "m1000f m1000f"},
    Poke{"bios_keeps_its_old_value", "f000:fff0", {}, 0, "00", {}, "EA", "ea", '.', "mffff0 mffff0=00 mffff0"},
    Poke{"nothing_on_the_bus", "d000:0000", {key::right}, 1, "12", {}, "FF", "ff", '.', "md0001 md0001=12 md0001"}),
    [](const auto& info) { return std::string(info.param.name); });

// In text mode a cell takes two bytes at B800, the character and then its attribute. Byte 0 is
// thus the character in the screen's top left corner, and byte 1 its colour.
TEST(PokeByte, IntoTextVideoMemoryChangesTheScreenAtOnce) {
    Harness h;
    open_dump(h, "b800:0000");
    h.then([&] { EXPECT_EQ(h.char_at(0, 0), 201); });  // the menu bar's frame corner
    h.press(key::enter).type("41").press(key::enter);
    h.then([&] {
        EXPECT_EQ(h.char_at(0, 0), 'A');
        EXPECT_EQ(byte_digits(h, 0, 0), "41");
        EXPECT_EQ(byte_char(h, 0, 0), 'A');
    });
    h.press(key::enter).type("4f").press(key::enter);  // the marker moved on to the cell's attribute
    h.then([&] { EXPECT_EQ(h.attr_at(0, 0), 0x4F); });
    h.press(key::esc);  // the poked cells lie outside the window: closing keeps them
    h.run();
    EXPECT_EQ(h.char_at(0, 0), 'A');
    EXPECT_EQ(h.attr_at(0, 0), 0x4F);
}

// ---- fill ------------------------------------------------------------------------

struct Fill {
    const char* name;
    const char* start;
    std::vector<std::string> texts;  // typed into count, first value and step ("" keeps)
    const char* writes;
    std::vector<std::string> message;  // the refusal's lines; none when nothing is refused
};

class FillRange : public ::testing::TestWithParam<Fill> {};

// Compares writes only, since the dialog and the redrawn page also read memory. The three fields
// are answered in all cases, including those where the count is refused.
TEST_P(FillRange, WritesTheSequenceOnlyInsideTheSegment) {
    const Fill& f = GetParam();
    Harness h;
    RecordingBus bus{h.machine()};
    open_dump(h, f.start);
    h.then([&] { bus.clear(); });
    h.press(letter_key('f'));
    // An empty text types nothing, so Enter takes the value the field offers.
    for (const std::string& t : f.texts) h.type(t).press(key::enter);
    h.then([&] {
        EXPECT_EQ(bus.writes(), f.writes);
        for (size_t i = 0; i < f.message.size(); ++i)
            EXPECT_EQ(h.text(4 + int(i), 25, int(f.message[i].size())), f.message[i]) << h.screen_dump();
        if (f.message.empty()) {
            // A message box has its text from row 4, column 25, which puts its frame's corner at
            // row 3, column 24.
            EXPECT_NE(h.char_at(3, 24), 201);  // no message box
        }
    });
    h.run();
}

// Values are added in 8 bits: 20 + f0 = 110 is written as 10. A count without a number, such as ff
// with no 0x, counts as zero. From fffc, 3 bytes end at fffe and are written, but a fourth would
// reach ffff and the whole fill is refused. The count 65540 would shrink to 4 if it were cut to 16
// bits before the test for the segment's end.
INSTANTIATE_TEST_SUITE_P(Cases, FillRange, ::testing::Values(
    Fill{"offered_value_and_step", "1000:0000", {"4", "", ""}, "m10000=11 m10001=22 m10002=33 m10003=44", {}},
    Fill{"byte_wraps_from_step_f0", "1000:0000", {"4", "0x20", "0xF0"}, "m10000=20 m10001=10 m10002=00 m10003=f0", {}},
    Fill{"decimal_and_octal", "1000:0000", {"03", "200", "1"}, "m10000=c8 m10001=c9 m10002=ca", {}},
    Fill{"negative_step", "1000:0000", {"3", "5", "-1"}, "m10000=05 m10001=04 m10002=03", {}},
    Fill{"zero_count", "1000:0000", {"0", "", ""}, "", {}},
    Fill{"blank_count", "1000:0000", {" ", "", ""}, "", {}},
    Fill{"count_without_a_number", "1000:0000", {"ff", "", ""}, "", {}},
    Fill{"up_to_the_last_offset_but_one", "1000:fffc", {"3", "", ""}, "m1fffc=11 m1fffd=22 m1fffe=33", {}},
    Fill{"ending_exactly_at_ffff", "1000:fffc", {"4", "", ""}, "", {"Fill of 4 bytes from offset fffc", "reaches the end of the segment:", "nothing was written"}},
    Fill{"wrapping_the_segment", "1000:fff0", {"0x20", "", ""}, "", {"Fill of 32 bytes from offset fff0"}},
    Fill{"more_than_a_segment", "1000:0000", {"65540", "", ""}, "", {"Fill of 65540 bytes from offset 0000"}},
    Fill{"negative_count", "1000:0000", {"-1", "", ""}, "", {"Fill count -1 is negative:", "nothing was written"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The marker is moved to byte 1 first, so the fill must start at the marked byte and not at the
// top of the page.
TEST(FillDialog, AsksThreeValuesRedrawsThePageAndRemembersValueAndStep) {
    Harness h;
    open_dump(h, "1000:0000");
    h.press(key::right).press(letter_key('f'));
    h.then([&] {
        EXPECT_EQ(h.text(17, 32, 40), "Fill How Many Bytes (hex,dec,oct) 1     ") << h.screen_dump();
        EXPECT_EQ(h.char_at(15, 30), 201);
        EXPECT_EQ(h.char_at(21, 79), 188);
    });
    h.type("4").press(key::esc);  // Esc takes each text as it stands
    h.then([&] { EXPECT_EQ(h.text(18, 32, 41), "Enter first fill Value:(hex,dec,oct) 0x11"); });
    // 4660 is 1234 hex, too large for a byte. The fill starts from the low byte 34 and with step 2
    // goes on to 36, 38 and 3a.
    h.type("4660").press(key::esc);
    h.then([&] { EXPECT_EQ(h.text(19, 32, 44), "Increment each fill Value (hex,dec,oct) 0x11"); });
    h.type("2").press(key::esc);
    h.then([&] {
        // The substring starts at byte 0's digits: 00 is untouched, then come the marker and the
        // four filled bytes up to address 10004, and byte 5 is still 00. The marker stays where
        // the fill began.
        EXPECT_EQ(dump_row(h, 0).substr(11, 18), "00>34 36 38 3a 00 ");
        EXPECT_EQ(byte_at(h, 0x10004), 0x3a);
        EXPECT_EQ(find_marker(h).column, 1);
    });
    // 0x1234 and 0x0002 come back as their low bytes: what a fill writes, and what fits the field
    h.press(letter_key('f'));
    // The count goes back to 1 on a new fill; only the first value and the step are remembered.
    h.then([&] { EXPECT_EQ(h.text(17, 66, 6), "1     "); });
    h.press(key::enter);
    h.then([&] { EXPECT_EQ(h.text(18, 69, 4), "0x34"); });
    h.press(key::enter);
    h.then([&] { EXPECT_EQ(h.text(19, 72, 4), "0x02"); });
    h.run();
}

struct FillKey {
    const char* name;
    uint16_t key;
};

class FillKeyForms : public ::testing::TestWithParam<FillKey> {};

TEST_P(FillKeyForms, OpenTheFillDialog) {
    Harness h;
    open_dump(h, "1000:0000");
    h.press(GetParam().key);
    h.run();
    EXPECT_EQ(h.text(17, 32, 19), "Fill How Many Bytes") << h.screen_dump();
}

// The same letter gives a different key code with Shift, Ctrl or Alt held, and the window must
// accept all four.
INSTANTIATE_TEST_SUITE_P(Keys, FillKeyForms, ::testing::Values(
    FillKey{"lower", letter_key('f')}, FillKey{"shift", test::shift_key('f')}, FillKey{"ctrl", test::ctrl_key('f')},
    FillKey{"alt", test::alt_key('f')}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- no window -------------------------------------------------------------------

// Opens windows until the window services refuse one more.
std::vector<WindowHandle> fill_window_stack() {
    std::vector<WindowHandle> opened;
    while (WindowHandle w = wn_open(page_no_border, 24, 79, 1, 1, 0x07, 0x07)) opened.push_back(w);
    // The windows stay open when the vector is dropped. FillDialogWritesNothing relies on this: it
    // ignores the result and still expects the next open to fail.
    return opened;
}

// The recording starts after start_screen, so the start-up accesses are not in it and an empty
// trace speaks for the two calls alone.
TEST(NoWindow, MemoryWindowAndAddressPromptReturnAtOnceTouchingNoMemory) {
    Harness h;
    h.start_screen();
    RecordingBus bus{h.machine()};
    // At least one window must have opened; otherwise the refusals below would not show what
    // happens when the windows run out.
    ASSERT_FALSE(fill_window_stack().empty());
    open_memory_window(FarPtr{0x1000, 0}, "CODE MEM");
    ask_dump_address();
    EXPECT_EQ(bus.trace(), "");
    // One bell for each of the two calls that got no window. The failed open that ended
    // fill_window_stack adds none.
    EXPECT_EQ(h.console().bells, 2);
}

TEST(NoWindow, FillDialogWritesNothing) {
    Harness h;
    RecordingBus bus{h.machine()};
    open_dump(h, "1000:0000");
    // The windows are used up only after the memory window is open, so that the fill dialog is the
    // one that fails. No count has been entered then, and nothing may be written with the offered
    // values.
    h.then([&] {
        bus.clear();
        fill_window_stack();
    });
    h.press(letter_key('f'));
    h.then([&] {
        EXPECT_EQ(bus.writes(), "");
        EXPECT_EQ(h.console().bells, 1);
        EXPECT_EQ(row_address(h, 0), "1000:0000");
    });
    h.run();
}

} // namespace
} // namespace zintu
