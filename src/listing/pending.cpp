// Placeholder for the listing loader while it is being built.
#include "listing/loader.h"

namespace zintu {

ListingState listing;
uint16_t ask_listing_name(const char*) { return 0; }
uint16_t load_listing(WindowHandle, const char*) { return 0; }
void append_end_of_scripts(uint16_t) {}

} // namespace zintu
