#pragma once
// The load box: asking for a listing's name, loading it (listing/loader.h) and drawing
// what the load found, as File > Load and the command line's listing show it.
#include <cstdint>

#include "listing/load_state.h"
#include "screen/window.h"

namespace zintu {

// 1 when a listing was loaded. An argument beginning with '-' names the listing (as on
// the command line); anything else asks for the name.
uint16_t ask_listing_name(const char* argument);
// Loads the named listing and reports in the window; 1 when it loaded. The second form
// keeps the load's own state in `load` for a caller that wants to see how it ended.
uint16_t load_listing(WindowHandle window, const char* name);
uint16_t load_listing(WindowHandle window, const char* name, ListingLoad& load);

} // namespace zintu
