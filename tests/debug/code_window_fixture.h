#pragma once
// The program started on a listing of the test's own (T.LIS, with the shipped reset
// file), its chip replaced by a StubChip and its card accesses recorded, and the code
// window read back from the screen.
#include <gtest/gtest.h>

#include <string>

#include "chip/recording_bus.h"
#include "debug/stub_chip.h"
#include "listing/listing_fixture.h"
#include "support/harness.h"
#include "support/temp_folder.h"

namespace zintu::test {

// Screen places of the code window.
constexpr int listing_top_row = 3;  // inside the frame
constexpr int listing_left_col = 1;
constexpr int phase_row = 14, phase_col = 2;
constexpr int legend_row = 15, legend_col = 2;
constexpr int box_row = 4, box_col = 25;  // inside a message box

// A listing of straight register moves: line 1 a comment, 2 the start label, 3 to
// 3 + moves - 1 the moves, then INT 1; END OF SCRIPTS follows.
Listing straight_moves(int moves);

class CodeWindowTest : public ::testing::Test {
public:
    CodeWindowTest();

    // Lines added to the end of the reset file, applied at every chip reset.
    void add_to_reset_file(const std::string& lines);
    // Every start after the ones prepared so far steps to the next instruction (8 bytes
    // on), this many times.
    void plain_steps(int count);
    // Writes the listing and queues the key that closes the load window.
    void open_on(const Listing& l);
    void open_on_text(const std::string& listing_text);
    RunResult run();

    // Keys and checks.
    CodeWindowTest& keys(std::initializer_list<uint16_t> k) {
        h.press(k);
        return *this;
    }
    CodeWindowTest& key(char letter) {
        h.press(letter_key(letter));
        return *this;
    }
    // Moves the cursor from line 1 down to line n.
    CodeWindowTest& cursor_to(int n);
    CodeWindowTest& check(std::function<void()> f) {
        h.then(std::move(f));
        return *this;
    }

    // The screen.
    std::string row_text(int r) const;                // listing row r, 78 cells
    int line_in_row(int r) const;                     // its line number, 0 for an empty row
    int marker_line() const;                          // the line marked >>, 0 when none
    int cursor_line_shown() const;                    // the line drawn with the cursor colours, 0 when none
    int top_line_shown() const { return line_in_row(0); }
    std::string box_text() const;                     // the rows of a message box, trimmed, joined by '\n'
    std::string register_value(int index) const;      // as the register window shows it

    static uint32_t address_of(int line);             // physical address of a line's code
    static std::string text_of(int line);
    static std::string dcntl_and_istat_writes(const RecordingBus& bus);

    TempFolder temp_;
    Harness h;
    StubChip chip{h.machine()};
    RecordingBus recorder{chip};
};

} // namespace zintu::test
