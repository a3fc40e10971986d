#pragma once
// Listing lines in the compiler's columns: the line number right-aligned in columns
// 0-3, the address field at 5, the instruction words at 15, 24 (and 33), the source
// text at 33 (42 after a third word).
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "listing/line_layout.h"

namespace zintu::assembler {

// The text goes in with its tabs expanded to the next multiple of 8 (counted from its
// first character): the loader and the code window take a listing's text as it stands.
void append_listing_line(std::string& out, int number, std::optional<uint32_t> address,
                         std::span<const uint32_t> words, std::string_view text);
// The length of the text with its tabs expanded.
size_t expanded_length(std::string_view text);
// The '-' line that ends the listing, the error and warning counts and the ARCH the
// source named: past the '-' line, where the loader reads nothing.
void append_listing_trailer(std::string& out, int errors, int warnings, std::optional<uint32_t> arch = std::nullopt);

// The longest source text a listing line can carry: the listing's reader takes 255
// characters with the newline.
constexpr int longest_listing_line = 254;
// The columns are the ones the listing's reader expects.
constexpr int text_column_after(int words) { return words == 3 ? long_text_column : keyword_column; }

} // namespace zintu::assembler
