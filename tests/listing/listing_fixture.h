#pragma once
// Listings written as strings into a fresh folder, loaded through the real load
// procedure, and read back from the image, the tables and the load window.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/load_window.h"
#include "listing/loader.h"
#include "support/harness.h"
#include "support/listing_builder.h"
#include "support/temp_folder.h"

namespace zintu::test {

class ListingTest : public ::testing::Test {
protected:
    ListingTest();
    ~ListingTest() override;

    void write_file(const std::string& name, const std::string& content) const;
    // Writes the listing as T.LIS and loads it into a window like the name dialog's,
    // with one key for the wait at the end of the load.
    uint16_t load(const Listing& listing);
    uint16_t load_text(const std::string& content);
    uint16_t load_file(const std::string& name);

    // Rows of the load window's inside, as the screen shows them.
    std::string window_row(int row) const;
    std::string window_text() const;  // all five rows, joined by '\n', blanks trimmed

public:
    // The program's memory.
    static uint8_t image_byte(uint32_t offset);
    static uint32_t image_word(uint32_t offset);
    static uint32_t table_word(uint32_t offset);
    static uint32_t word_at(FarPtr p);
    static std::string line_text(int n);
    static uint32_t code_offset(int n);  // offset of line n's code address; checks the segment
    static uint32_t physical_of_line(int n) { return listing.line_code_addr[n].physical(); }
    static std::vector<uint8_t> memory(uint32_t physical, uint32_t size);
    static void fill_memory(uint32_t physical, uint32_t size, uint8_t value);

protected:
    TempFolder temp_;
    const std::string& folder_ = temp_.path();
    Harness h;
    WindowHandle window_ = nullptr;
    ListingLoad last_load;  // what the last load() worked with, as it ended
};

constexpr uint32_t image_physical = physical_address(script_image_segment, 0);
constexpr uint32_t table_physical = physical_address(table_area_segment, 0);

} // namespace zintu::test
