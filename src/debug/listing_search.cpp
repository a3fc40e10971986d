#include "debug/listing_search.h"

#include <cctype>
#include <cstring>
#include <string>

#include "debug/code_window.h"
#include "listing/loaded_listing.h"
#include "platform/program_owner.h"
#include "screen/video.h"
#include "screen/window.h"
#include "ui/colors.h"
#include "ui/input_field.h"

namespace zintu {

ZINTU_PROGRAM_OWNER(ListingSearchState, listing_search);

namespace {

// A line of the listing for any line number: 1 below, line_count above; the cursor
// while there is no listing.
uint16_t within_listing(uint32_t line, uint16_t cursor) {
    if (listing.line_count == 0) return cursor;
    if (line < 1) return 1;
    return line > listing.line_count ? listing.line_count : uint16_t(line);
}

// The decimal number the text begins with, no larger than the last line needs.
uint32_t line_number(const char* text) {
    uint32_t n = 0;
    for (const char* p = text; *p >= '0' && *p <= '9'; ++p)
        if (n <= max_listing_lines) n = n * 10 + uint32_t(*p - '0');  // larger stays larger
    return n;
}

std::string lower_case(const char* text) {
    std::string s(text);
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The text up to its first blank, in lower case.
std::string pattern_of(const char* text) {
    return lower_case(std::string(text, std::strcspn(text, " ")).c_str());
}

// The first line after the cursor, wrapping from the last to line 1 and ending on the
// cursor line itself, whose text holds the pattern; 0 when none does.
uint16_t next_line_holding(const std::string& pattern, uint16_t cursor) {
    uint16_t count = listing.line_count;
    uint16_t line = cursor >= 1 && cursor <= count ? cursor : count;
    for (uint16_t k = 0; k < count; ++k) {
        line = uint16_t(line % count + 1);
        if (lower_case(line_text(line)).find(pattern) != std::string::npos) return line;
    }
    return 0;
}

} // namespace

uint16_t search_listing(uint16_t cursor) {
    WindowHandle w = wn_open(page_no_border, 14, 1, 40, 1, make_attr(7, 0, 0, 0), make_attr(7, 6, 0, 0));
    if (w == nullptr) return within_listing(cursor, cursor);
    char* text = listing_search.listing_search_text;
    input_field(w, 0, 0, "Enter Search string > ", "tttttttttt", ' ', 7, text, "Enter upto 10 chars for Search");
    hide_cursor();

    if (text[0] == '>') {
        std::strcpy(text, ">>");
        wn_close(w);
        return within_listing(code_window.exec_line != 0 ? code_window.exec_line : 1, cursor);
    }
    if (text[0] >= '0' && text[0] <= '9') {
        uint32_t n = line_number(text);
        wn_close(w);
        if (n >= listing.line_count) return within_listing(listing.line_count, cursor);
        return within_listing(n == 0 ? 1 : n, cursor);
    }
    if (uint16_t found = next_line_holding(pattern_of(text), cursor)) {
        wn_close(w);
        return found;
    }
    // Nothing holds it, or there are no lines to look through.
    wn_printf(w, "\nCan't find match for Search String");
    read_key();
    wn_close(w);
    return within_listing(cursor, cursor);
}

} // namespace zintu
