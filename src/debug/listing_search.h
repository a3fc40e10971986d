#pragma once
// The code window's / key: one prompt that jumps to the line where the chip stands
// (">"), to a line number, or to the next line holding a piece of text.
#include <cstdint>

namespace zintu {

constexpr int listing_search_places = 10;

struct ListingSearchState {
    // The prompt's text buffer: the last text typed is offered again at the next prompt.
    char listing_search_text[listing_search_places + 1] = "";
};

extern ListingSearchState listing_search;

// Asks for the text and gives the new cursor line, a line of the listing (1 to
// line_count; the cursor unchanged while no listing is loaded). A text found on no
// line says so and waits for a key; when the prompt cannot be opened the cursor stays,
// brought into the listing.
uint16_t search_listing(uint16_t cursor);

} // namespace zintu
