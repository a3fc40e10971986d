/*
 * Builds the folder and listing that a code window test runs on, and turns the text screen back
 * into values to compare. Reset file lines, chip starts, listing and keys are prepared first, then
 * run starts the program and plays them. The screen readers pick fixed cells, the line finders
 * going through row_text and line_in_row. Addresses and line texts come from the program's global
 * listing instead, so they mean something only once it has been loaded.
 */
#include "debug/code_window_fixture.h"

#include <filesystem>
#include <fstream>

#include "chip/register_table.h"
#include "listing/loaded_listing.h"
#include "listing/loader.h"

namespace zintu::test {

namespace {

std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

std::string hex8(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", v);
    return text;
}

} // namespace

Listing straight_moves(int moves) {
    Listing l;
    l.plain("; straight moves").data("00000000", "start:");
    uint32_t a = 0;
    for (int k = 0; k < moves; ++k, a += 8) {
        char w1[16];
        // Only the low eight bits go into the code: move 256 would be coded with 00 although its
        // text says 256.
        std::snprintf(w1, sizeof w1, "781C%02X00", k & 0xFF);
        l.code(hex8(a), w1, "00000000", "MOVE " + std::to_string(k) + " TO TEMP0");
    }
    // The loop leaves a at 8 * moves, so 20 moves put the INT at 000000A0.
    l.code(hex8(a), "98080000", "00000001", "INT 0x00000001");
    return l;
}

CodeWindowTest::CodeWindowTest() {
    std::filesystem::copy_file(std::string(ZINTU_DATA_DIR) + "/zt00.rst", temp_ / "zt00.rst");
}

void CodeWindowTest::add_to_reset_file(const std::string& lines) {
    std::ofstream(temp_ / "zt00.rst", std::ios::app) << lines;
}

void CodeWindowTest::plain_steps(int count) {
    // DSP is read when the start happens, not when it is queued, so each step goes on from where
    // the chip then stands.
    for (int k = 0; k < count; ++k)
        chip.on_start([](sim::Siop& s) { StubChip::single_step_to(s.reg32(sim::siop_offset::DSP) + 8)(s); });
}

void CodeWindowTest::open_on(const Listing& l) { open_on_text(l.text()); }

void CodeWindowTest::open_on_text(const std::string& listing_text) {
    std::ofstream(temp_ / "T.LIS", std::ios::binary) << listing_text;
    h.press(key::enter);  // the load window's wait
}

RunResult CodeWindowTest::run() { return h.run({"-T.LIS"}); }

CodeWindowTest& CodeWindowTest::cursor_to(int n) {
    for (int k = 1; k < n; ++k) h.press(key::down);
    return *this;
}

std::string CodeWindowTest::row_text(int r) const { return h.text(listing_top_row + r, listing_left_col, 78); }

int CodeWindowTest::line_in_row(int r) const {
    // The line number fills the first four cells. Blank ones are caught here because std::stoi
    // would throw on them.
    std::string number = row_text(r).substr(0, 4);
    return number.find_first_not_of(' ') == std::string::npos ? 0 : std::stoi(number);
}

int CodeWindowTest::marker_line() const {
    for (int r = 0; r < 11; ++r)
        if (row_text(r).substr(4, 3) == " >>") return line_in_row(r);
    return 0;
}

int CodeWindowTest::cursor_line_shown() const {
    for (int r = 0; r < 11; ++r)
        if (h.attr_span(listing_top_row + r, listing_left_col, 7, 0x76)) return line_in_row(r);
    return 0;
}

std::string CodeWindowTest::box_text() const {
    std::string s;
    for (int r = 0; r < 10; ++r) {
        std::string row = trimmed(h.text(box_row + r, box_col, 54));
        if (r > 0) s += '\n';
        s += row;
    }
    while (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
}

std::string CodeWindowTest::register_value(int index) const {
    // Eight registers to a column, columns ten cells apart, the value seven cells in: index 9 is
    // read at row 17, column 18.
    int row = 16 + index % 8, col = 1 + 10 * (index / 8) + 7;
    return h.text(row, col, 2 * register_table[size_t(index)].width);
}

uint32_t CodeWindowTest::address_of(int line) { return listing.line_code_addr[line].physical(); }

std::string CodeWindowTest::text_of(int line) { return line_text(uint16_t(line)); }

std::string CodeWindowTest::dcntl_and_istat_writes(const RecordingBus& bus) {
    std::string s;
    for (const BusAccess& a : bus.log) {
        if (a.kind != BusAccess::mem_write) continue;
        // The subtraction is unsigned, so an address below the card block wraps to a huge offset
        // and is skipped too.
        uint32_t o = a.address - RecordingBus::card_block;
        if (o != 0x3B && o != 0x21) continue;
        char item[16];
        std::snprintf(item, sizeof item, "%s=%02x", o == 0x3B ? "DCNTL" : "ISTAT", a.value);
        if (!s.empty()) s += ' ';
        s += item;
    }
    return s;
}

} // namespace zintu::test
