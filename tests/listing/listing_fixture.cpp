/*
 * Builds numbered listing text, loads it through the real loader and reads the results back from
 * the program's memory and the screen. A test fills a Listing by chained calls, load() writes its
 * text to disk and hands it to load_listing, and the readers then look at the global listing and
 * the memory it points into. Those readers show the latest load, so a load has to come first.
 */
#include "listing/listing_fixture.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/bus.h"
#include "platform/far_memory.h"
#include "platform/little_endian.h"
#include "screen/window.h"

namespace zintu::test {

namespace {

// Pads but never cuts: a field longer than its width pushes the later columns to the right.
std::string padded(const std::string& s, size_t width) { return s.size() >= width ? s : s + std::string(width - s.size(), ' '); }

std::string right_aligned(int n) {
    std::string s = std::to_string(n);
    return s.size() >= 4 ? s : std::string(4 - s.size(), ' ') + s;
}

std::string trimmed_right(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

} // namespace

Listing& Listing::add(const std::string& address, const std::string& w1, const std::string& w2, const std::string& rest) {
    ++count_;
    // Four digits, a blank, 8 + 2 for the address, 8 + 1 and 8 + 1 for the words put the rest at
    // column 33. Empty fields are padded as well, so the text stays in its column.
    std::string line = right_aligned(count_) + " " + padded(address, 8) + "  " + padded(w1, 8) + " " + padded(w2, 8) + " " + rest;
    text_ += trimmed_right(line) + "\n";
    return *this;
}

Listing& Listing::code(const std::string& address, const std::string& w1, const std::string& w2, const std::string& source) {
    return add(address, w1, w2, source);
}

Listing& Listing::move(const std::string& address, const std::string& w1, const std::string& w2, const std::string& w3,
                       const std::string& source) {
    // The third word takes the first 9 places of the rest, which moves the source from column 33
    // to 42.
    return add(address, w1, w2, padded(w3, 8) + " " + source);
}

Listing& Listing::data(const std::string& address, const std::string& source) { return add(address, "", "", source); }

Listing& Listing::plain(const std::string& source) { return add("", "", "", source); }

Listing& Listing::raw(const std::string& line) {
    // The count stays as it is, so the next built line continues the numbering as if this one were
    // not there.
    text_ += line;
    return *this;
}

Listing& Listing::numbered(const std::string& rest) {
    ++count_;
    // Nothing is put between number and text, and trailing blanks are kept, so the caller brings
    // its own spacing.
    text_ += right_aligned(count_) + rest + "\n";
    return *this;
}

ListingTest::ListingTest() {
    // A reset file that changes nothing, so that every load's chip reset finds one.
    write_file("zt00.rst", ";\n");
    h.start_screen();
}

ListingTest::~ListingTest() = default;

void ListingTest::write_file(const std::string& name, const std::string& content) const {
    std::ofstream out(name, std::ios::binary);
    out << content;
}

uint16_t ListingTest::load_file(const std::string& name) {
    // A fresh window each time, like the name dialog's, its cursor after the name line.
    if (window_ != nullptr && wn_is_open(window_)) wn_close(window_);
    window_ = wn_open(page_growing, 2, 1, 76, 5, 0x71, 0x70);
    wn_locate(window_, 2, 2);
    // Queued before the call, because the load does not return until its closing wait has been
    // given a key.
    h.press(key::enter);
    return load_listing(window_, name.c_str(), last_load);
}

uint16_t ListingTest::load_text(const std::string& content) {
    write_file("T.LIS", content);
    return load_file("T.LIS");
}

uint16_t ListingTest::load(const Listing& l) { return load_text(l.text()); }

// The window was opened at row 2, column 1; its inside starts one further in each way, so row 0 is
// screen row 3, column 2.
std::string ListingTest::window_row(int row) const { return trimmed_right(h.text(3 + row, 2, 76)); }

std::string ListingTest::window_text() const {
    std::string s;
    for (int r = 0; r < 5; ++r) s += window_row(r) + (r < 4 ? "\n" : "");
    return s;
}

uint8_t ListingTest::image_byte(uint32_t offset) { return far_bytes(FarPtr{script_image_segment, uint16_t(offset)}, 1)[0]; }

uint32_t ListingTest::image_word(uint32_t offset) { return word_at(FarPtr{script_image_segment, uint16_t(offset)}); }

uint32_t ListingTest::table_word(uint32_t offset) { return word_at(FarPtr{table_area_segment, uint16_t(offset)}); }

uint32_t ListingTest::word_at(FarPtr p) { return get_le32(far_bytes(p, 4)); }

std::string ListingTest::line_text(int n) {
    return reinterpret_cast<const char*>(far_bytes(listing.line_text[n], 1));
}

uint32_t ListingTest::code_offset(int n) {
    // EXPECT rather than ASSERT, which cannot be used in a function that returns a value: a wrong
    // segment is reported and the offset still returned.
    EXPECT_EQ(listing.line_code_addr[n].segment, script_image_segment) << "line " << n;
    return listing.line_code_addr[n].offset;
}

std::vector<uint8_t> ListingTest::memory(uint32_t physical, uint32_t size) {
    const uint8_t* b = bus().memory_block(physical, size);
    // A copy, so later writes to the program's memory do not change what the test holds.
    return std::vector<uint8_t>(b, b + size);
}

void ListingTest::fill_memory(uint32_t physical, uint32_t size, uint8_t value) {
    uint8_t* b = bus().memory_block(physical, size);
    std::fill(b, b + size, value);
}

} // namespace zintu::test
