/*
 * Plays queued keys into the program and checks its register window: the grid of values, the
 * highlight, the forced read, the value editor and the search. The fixture queues the key that
 * enters the window, and the tests add keys and callbacks that take effect in order when h.run()
 * is called. Callbacks compare cells and attributes of the screen with the accesses that the
 * RecordingBus has logged. Values written straight into the simulated chip differ from those on
 * screen until the program reads them, and several tests rely on this.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "chip/recording_bus.h"
#include "chip/register_table.h"
#include "sim/engine/siop.h"
#include "support/harness.h"

namespace zintu {
namespace {

using test::Harness;
using test::letter_key;
using test::RecordingBus;
namespace offset = sim::siop_offset;

constexpr int window_row = 16;
constexpr int window_col = 1;
constexpr uint8_t highlight = 0x30;

// The grid is filled column by column, eight registers in each and ten cells apart. Register 20 is
// at row 16 + 4 = 20 and column 1 + 20 = 21.
int item_row(int k) { return window_row + k % 8; }
int item_col(int k) { return window_col + 10 * (k / 8); }

// The value starts seven cells after the mnemonic, which takes six and a blank, and has two hex
// digits for each byte of the register.
std::string value_at(const Harness& h, int k) {
    return h.text(item_row(k), item_col(k) + 7, 2 * register_table[size_t(k)].width);
}

// The register whose mnemonic is drawn highlighted, or -1.
int highlighted_item(const Harness& h) {
    // A register counts as highlighted if all six cells of its mnemonic have the colour. The
    // lowest index wins, so a second highlight further on would not be noticed.
    for (int k = 0; k < register_count; ++k)
        if (h.attr_span(item_row(k), item_col(k), 6, highlight)) return k;
    return -1;
}

// The program at its menu bar with the register window entered (the bar's R).
class RegisterWindow : public ::testing::Test {
protected:
    // The key is queued before the test body runs, so keys that a test adds already go to the
    // register window.
    RegisterWindow() { h.press(letter_key('r')); }

    // Moves the highlight from CTEST0 to register k.
    void go_to(int k) {
        // Counts from index 0, so it must be used while the highlight is still on CTEST0. Register
        // 20 takes 20 / 8 = 2 steps right and 20 % 8 = 4 steps down.
        for (int c = 0; c < k / 8; ++c) h.press(key::right);
        for (int r = 0; r < k % 8; ++r) h.press(key::down);
    }
    void expect_highlight(int k) {
        // k is captured by value because the check runs later, inside h.run().
        h.then([this, k] { EXPECT_EQ(highlighted_item(h), k) << h.screen_dump(); });
    }
    void search(const std::string& word) {
        h.type("/").type(word).press(key::enter);
    }

    Harness h;
    // Declared after h because it is attached to the machine of the Harness, which must exist
    // first.
    RecordingBus bus{h.machine()};
};

// One colour scheme: the program arguments that choose it and the attributes then expected for
// mnemonics and values.
struct Scheme {
    const char* name;
    std::vector<std::string> args;
    uint8_t mnemonic_attr;
    uint8_t value_attr;
};

class RegisterWindowAtStart : public ::testing::TestWithParam<Scheme> {};

TEST_P(RegisterWindowAtStart, ShowsEveryMnemonicAndItsValueAsRead) {
    Harness h;
    h.run(GetParam().args);
    for (int k = 0; k < register_count; ++k) {
        EXPECT_EQ(h.text(item_row(k), item_col(k), 6), register_mnemonics[k]);
        EXPECT_TRUE(h.attr_span(item_row(k), item_col(k), 6, GetParam().mnemonic_attr)) << k;
        int digits = 2 * register_table[size_t(k)].width;
        EXPECT_TRUE(h.attr_span(item_row(k), item_col(k) + 7, digits, GetParam().value_attr)) << k;
    }
    EXPECT_EQ(value_at(h, 20), "80");   // SCID: ID 7
    EXPECT_EQ(value_at(h, 15), "80");   // DSTAT: FIFO empty
    EXPECT_EQ(value_at(h, 1), "f0");    // CTEST1: lanes empty
    EXPECT_EQ(value_at(h, 9), "02");    // CTEST9: the chip version
    // DBC has three bytes and so six digits, while DSP on index 35 has four bytes and eight.
    EXPECT_EQ(value_at(h, 33), "000000");
    EXPECT_EQ(value_at(h, 35), "00000000");
    EXPECT_EQ(h.text(item_row(35), item_col(35), 16), "DSP    00000000 ");
    // No key was pressed, so the window is drawn but not entered.
    EXPECT_EQ(highlighted_item(h), -1);
}

INSTANTIATE_TEST_SUITE_P(Schemes, RegisterWindowAtStart, ::testing::Values(
    Scheme{"colour", {}, 0x03, 0x74},
    Scheme{"mono", {"m"}, 0x07, 0x70}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RegisterWindow, EscLeavesTheWindowOnScreenWithoutHighlight) {
    expect_highlight(0);
    h.press(key::up);
    // Up from the first register wraps round to the last one.
    expect_highlight(39);
    h.press(letter_key('d'));  // letters pick nothing here
    expect_highlight(39);
    h.press(key::esc);
    h.run();
    EXPECT_EQ(highlighted_item(h), -1);
    EXPECT_EQ(h.text(item_row(39), item_col(39), 6), "TEMP  ");
    EXPECT_EQ(h.text(1, 4, 4), "File");  // back at the bar
}

// A key word holds the scan code in its high byte and the character in its low byte. F with and
// without Shift differ in the low byte alone, 0x46 and 0x66, and both must count as the second F.
struct SecondKey {
    const char* name;
    uint16_t key;
    bool reads;
};

class ForceRead : public RegisterWindow, public ::testing::WithParamInterface<SecondKey> {};

TEST_P(ForceRead, FThenFReadsAllRegistersAndNothingElseDoes) {
    h.then([this] {
        // Clearing inside the callback drops the accesses made while the program started, so the
        // count below belongs to the keys that follow.
        bus.clear();
        h.machine().siop().write(offset::SCID, 0x47);  // changed behind the window's back
    });
    h.press(letter_key('f'));
    h.then([this] {
        EXPECT_EQ(h.text(4, 25, 18), "Press 'F' again to");
        EXPECT_EQ(h.text(5, 25, 24), "Force Read All Registers");
        EXPECT_EQ(h.attr_at(4, 25), 0x0C);
    });
    h.press(GetParam().key);
    h.then([this] {
        // The log has an entry for every byte read, and a wide register takes several, so this is
        // not the number of registers.
        EXPECT_EQ(bus.log.size(), GetParam().reads ? 63u : 0u);
        // Without a read the window goes on showing the old 80, although the chip already holds
        // 47.
        EXPECT_EQ(value_at(h, 20), GetParam().reads ? "47" : "80");
        EXPECT_EQ(highlighted_item(h), 0);  // F does not move the highlight
    });
    h.run();
}

INSTANTIATE_TEST_SUITE_P(Keys, ForceRead, ::testing::Values(
    SecondKey{"f_again", 0x2166, true},
    SecondKey{"shift_f", 0x2146, true},
    SecondKey{"another_letter", 0x2D78, false},
    SecondKey{"esc", key::esc, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RegisterWindow, EditorShowsTheLastReadValueBitByBit) {
    go_to(20);  // SCID
    h.then([this] {
        // The chip now holds 0x33 while the window last read 0x80. The editor has to show 80,
        // which proves that it uses the stored value.
        h.machine().siop().write(offset::SCID, 0x33);  // not read since
        bus.clear();
    });
    h.press(key::enter);
    h.then([this] {
        EXPECT_EQ(bus.trace(), "");  // a single-byte register is not read for the editor
        EXPECT_EQ(h.text(4, 26, 37), "ADDR 0x04: >> SCSI Chip ID (Rd/Wr) <<");
        EXPECT_TRUE(h.attr_span(4, 26, 14, 0x70));
        EXPECT_TRUE(h.attr_span(4, 40, 20, 0x74));
        EXPECT_TRUE(h.attr_span(4, 60, 3, 0x70));
        // Bit n is on row 12 - n, so bit 7 is at the top and bit 0 at the bottom. For 0x80 the
        // first is 1 and the last 0.
        EXPECT_EQ(h.text(5, 25, 24), " 1  = (7) SCSI ID bit 7 ");
        EXPECT_EQ(h.attr_at(5, 26), 0x74);
        EXPECT_EQ(h.attr_at(5, 29), 0x70);
        EXPECT_EQ(h.text(12, 25, 24), " 0  = (0) SCSI ID bit 0 ");
        EXPECT_EQ(h.text(13, 26, 20), "Enter New Value-> 80");
        // The prompt takes 18 cells from column 26, so the two digits to edit begin at column 44.
        EXPECT_TRUE(h.attr_span(13, 44, 2, 0x07));
    });
    h.run();
}

TEST_F(RegisterWindow, LongBitWordsAreCutAtTheFrame) {
    go_to(24);  // SIEN: bit 7 has the longest words
    h.press(key::enter);
    h.then([this] {
        // 54 cells from column 25 end at column 78. The rest of the words is dropped and not
        // wrapped, so bit 6 still has the next row to itself.
        EXPECT_EQ(h.text(5, 25, 54), " 0  = (7) Initiator: phase mismatch, Target: ATN/ Acti");
        EXPECT_EQ(h.text(6, 25, 30), " 0  = (6) Function Complete   ");
        EXPECT_EQ(h.text(8, 25, 34), " 0  = (4) Selected  or Reselected ");
        EXPECT_EQ(h.text(4, 26, 18), "ADDR 0x03: >> SCSI");  // the header is not scrolled away
    });
    h.run();
}

// One session in the editor: the register index, the keys pressed after it opens, and the bus
// writes expected from them, empty if nothing may be written.
struct Edit {
    const char* name;
    int index;
    std::vector<uint16_t> keys;
    const char* writes;
};

class ValueEditor : public RegisterWindow, public ::testing::WithParamInterface<Edit> {};

TEST_P(ValueEditor, WritesOnlyANewValueOfHexDigits) {
    const Edit& e = GetParam();
    go_to(e.index);
    h.press(key::enter);
    // Forgets what was logged up to the opening of the editor, so that writes() covers the editing
    // alone.
    h.then([this] { bus.clear(); });
    for (uint16_t k : e.keys) h.press(k);
    h.then([this, &e] { EXPECT_EQ(bus.writes(), e.writes); });
    h.run();
}

// Turns the text into key words and puts the keys in after, such as Enter or Esc, behind them.
std::vector<uint16_t> typed(const std::string& text, std::vector<uint16_t> after = {}) {
    std::vector<uint16_t> keys;
    for (char c : text) keys.push_back(key_word_for_char(uint8_t(c)));
    keys.insert(keys.end(), after.begin(), after.end());
    return keys;
}

// A write needs a changed value with every digit present. Typing 80 over 80 writes nothing. A lone
// 4 clears the other digit, and the gap prevents the write. Esc does not discard: 47 followed by
// Esc is written just as with Enter. Wide values go out low byte first, so abcdef in DBC becomes
// ef, cd, ab at 24 to 26.
INSTANTIATE_TEST_SUITE_P(Cases, ValueEditor, ::testing::Values(
    Edit{"same_digits", 20, typed("80", {key::enter}), ""},
    Edit{"esc_unchanged", 20, {key::esc}, ""},
    Edit{"new_digits_then_esc", 20, typed("47", {key::esc}), "w04=47"},
    Edit{"new_digits_then_enter", 20, typed("4a", {key::enter}), "w04=4a"},
    Edit{"upper_case_digits", 20, typed("4A", {key::enter}), "w04=4a"},
    Edit{"one_digit_clears_the_other", 20, typed("4", {key::enter}), ""},
    Edit{"deleted_digit", 20, {key::del, key::enter}, ""},
    Edit{"letter_beyond_f", 20, typed("g1", {key::enter}), ""},
    Edit{"dsp_eight_digits", 35, typed("12345678", {key::enter}), "w2c=78 w2d=56 w2e=34 w2f=12"},
    Edit{"dsp_one_digit_cleared", 35, {key::right, key::right, key::right, key::right, key::backspace, key::enter}, ""},
    Edit{"dbc_six_digits", 33, typed("abcdef", {key::enter}), "w24=ef w25=cd w26=ab"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RegisterWindow, AWrittenValueIsReadBackAndShown) {
    go_to(20);
    h.press(key::enter);
    h.then([this] { bus.clear(); });
    h.type("47").press(key::enter);
    h.then([this] {
        EXPECT_EQ(bus.trace(), "w04=47 r04");
        EXPECT_EQ(value_at(h, 20), "47");
        EXPECT_EQ(highlighted_item(h), 20);  // back on the register just edited
        // Character 176 is the shaded background, which must be back where the editor's header
        // began.
        EXPECT_EQ(h.text(4, 26, 4), std::string(4, char(176)));  // the editor is gone
    });
    h.run();
}

TEST_F(RegisterWindow, DbcEditorOffersSixDigitsUnderItsAddressRange) {
    h.machine().siop().set_reg32(offset::DBC, 0x00123456);
    go_to(33);
    h.then([this] { bus.clear(); });
    h.press(key::enter);
    h.then([this] {
        EXPECT_EQ(bus.trace(), "r26 r25 r24");  // a wide register is read afresh
        EXPECT_EQ(h.text(4, 26, 46), "ADDR 0x24-0x26: >> DMA Byte Counter (Rd/Wr) <<");
        EXPECT_TRUE(h.attr_span(4, 45, 24, 0x74));
        // With no bit list the prompt moves up to row 6, where a single-byte register has it on
        // row 13.
        EXPECT_EQ(h.text(6, 26, 25), "Enter New Value-> 123456 ");
        EXPECT_EQ(h.text(7, 26, 10), "          ");  // no bit list for wide registers
    });
    h.run();
}

TEST_F(RegisterWindow, ParitySearchWalksTheRegistersThatMentionIt) {
    search("PaRiTy");
    // The highlight starts on CTEST0, and the last 2 shows that the search wraps round after
    // register 32.
    const int found[] = {2, 7, 8, 21, 22, 24, 29, 30, 31, 32, 2};
    for (size_t i = 0; i < std::size(found); ++i) {
        if (i > 0) h.type("/").press(key::enter);  // the field offers the last word again
        expect_highlight(found[i]);
    }
    h.type("/");
    // PaRiTy was typed, but the field offers the word in lower case.
    h.then([this] { EXPECT_EQ(h.text(24, 1, 42), "Enter Search string > parity              "); });
    h.run();
}

// One search: the register it starts from, the word typed, and the index the highlight must end
// on.
struct Search {
    const char* name;
    int from;
    const char* word;
    int found;
};

class SearchFrom : public RegisterWindow, public ::testing::WithParamInterface<Search> {};

TEST_P(SearchFrom, FindsTheNextRegisterWithTheWord) {
    go_to(GetParam().from);
    search(GetParam().word);
    expect_highlight(GetParam().found);
    h.run();
}

// A search begins after the current register and comes to that one last, so "real" from 0 ends on
// 0 again. An empty word matches the next register, and after 32 comes 0: the wide registers from
// 33 on are not searched. From one of them the search runs as if it had started on CTEST0, so
// "parity" from 35 finds 2.
INSTANTIATE_TEST_SUITE_P(Cases, SearchFrom, ::testing::Values(
    Search{"reset_from_ctest0", 0, "reset", 5},
    Search{"reset_from_ctest5", 5, "reset", 11},
    Search{"reset_from_dcntl", 11, "reset", 5},
    Search{"empty_word_takes_the_next", 0, "", 1},
    Search{"empty_word_after_sxfer", 32, "", 0},
    Search{"two_words_search_the_first", 0, "fifo bit", 1},
    Search{"current_register_is_searched_last", 0, "real", 0},
    Search{"from_dsp_starts_at_ctest1", 35, "parity", 2},
    Search{"from_dsp_tries_ctest0_last", 35, "real", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RegisterWindow, AFailedSearchSaysSoAndKeepsTheSelection) {
    go_to(17);  // ISTAT
    search("zzz");
    h.then([this] {
        EXPECT_EQ(h.text(24, 1, 34), "Can't find match for Search String");
        // The bar is 50 cells wide, more than the 34 of the message.
        EXPECT_TRUE(h.attr_span(24, 1, 50, 0x70));
    });
    h.press(key::space);  // any key
    expect_highlight(17);
    h.run();
}

// A wide register is not part of the search, which starts from CTEST0 instead, and on failure the
// highlight stays there and does not go back to DSP.
TEST_F(RegisterWindow, AFailedSearchFromAWideRegisterLandsOnCtest0) {
    go_to(35);  // DSP
    search("zzz");
    h.press(key::enter);
    expect_highlight(0);
    h.run();
}

} // namespace
} // namespace zintu
