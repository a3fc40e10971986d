#pragma once
// Loading a compiled .LIS listing into the script image and the line tables.
#include <cstdint>
#include <string>

#include "listing/load_state.h"
#include "listing/loaded_listing.h"
#include "screen/window.h"

namespace zintu {

// A listing holds at most this many lines, END OF SCRIPTS included: reading line 1999
// ends the load.
constexpr uint16_t line_limit_line = max_listing_lines - 1;
constexpr uint32_t table_entry_size = 8;

// 1 when a listing was loaded. An argument beginning with '-' names the listing (as on
// the command line); anything else asks for the name.
uint16_t ask_listing_name(const char* argument);
// Loads the named listing and reports in the window; 1 when it loaded. The second form
// keeps the load's own state in `load` for a caller that wants to see how it ended.
uint16_t load_listing(WindowHandle window, const char* name);
uint16_t load_listing(WindowHandle window, const char* name, ListingLoad& load);

void append_end_of_scripts(ListingLoad& load, uint16_t n);

// The file a typed name loads: the extension of its last path component (from the
// component's last '.') replaced by .LIS, or .LIS added when it has none.
std::string listing_file_name(const std::string& typed);

// Called whenever a load begins to replace the listing (a file that cannot be opened
// replaces nothing), so that whatever shows the listing starts over on the new one.
// Returns true, so that it can stand in the initialiser of a static.
using ListingReplacedListener = void (*)();
bool on_listing_replaced(ListingReplacedListener listener);

} // namespace zintu
