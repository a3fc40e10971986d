/*
 * Holds the one listing in memory and gives access to it by line number and script address. The
 * text functions go through text_chars, which turns down a bad line number, and the code functions
 * through patch_bytes, which turns down an address whose 8 bytes leave their area. Both yield
 * null, which the callers turn into an empty text, a count of 0 or false. The limits come from the
 * line tables, so they move as lines are added.
 */
#include "listing/loaded_listing.h"

#include <cstring>

#include "platform/little_endian.h"
#include "platform/program_owner.h"

namespace zintu {

ZINTU_PROGRAM_OWNER(ListingState, listing);

namespace {

bool is_line(uint16_t n) { return n >= 1 && n <= listing.line_count; }

uint8_t* image_bytes(uint32_t offset, uint32_t count) {
    // The sum is taken in 64 bits so that it cannot wrap round to a small value and pass.
    if (offset + uint64_t(count) > script_image_size) return nullptr;
    return far_bytes(FarPtr{script_image_segment, uint16_t(offset)}, count);
}

// The code area ends at the lowest text of the pool (the last line stored).
uint32_t code_area_end() { return listing.line_text[listing.line_count].offset; }

// The 8 bytes at `at`, when they lie wholly in the code area or the table area.
uint8_t* patch_bytes(FarPtr at) {
    uint32_t end = uint32_t(at.offset) + code_patch_bytes;
    if (at.segment == script_image_segment && !at.is_null() && end <= code_area_end())
        return image_bytes(at.offset, code_patch_bytes);
    if (at.segment == table_area_segment && end <= table_area_size) return far_bytes(at, code_patch_bytes);
    return nullptr;
}

// Line n's text as writable characters, or null.
char* text_chars(uint16_t n) {
    if (!is_line(n)) return nullptr;
    uint32_t low = listing.line_text[n].offset;
    uint32_t high = listing.line_text[n - 1].offset;
    uint8_t* at = high > low ? image_bytes(low, high - low) : nullptr;
    return reinterpret_cast<char*>(at);
}

} // namespace

const char* line_text(uint16_t n) {
    const char* text = text_chars(n);
    return text != nullptr ? text : "";
}

FarPtr line_code_address(uint16_t n) { return is_line(n) ? listing.line_code_addr[n] : FarPtr{}; }

uint16_t line_of_address(uint32_t value) {
    uint16_t segment = listing.start_line != 0 ? listing.line_code_addr[listing.start_line].segment
                                               : script_image_segment;
    uint32_t base = uint32_t(segment) * 16u;
    // With segment 0x2000 the base is 0x20000, so 0x20010 gives offset 0x10, while 0x30000 is
    // already outside.
    if (value < base || value - base > 0xFFFF) return 0;
    uint16_t offset = uint16_t(value - base);
    for (uint32_t n = listing.start_line != 0 ? listing.start_line : 1; n <= listing.line_count; ++n) {
        FarPtr at = listing.line_code_addr[n];
        if (!at.is_null() && at.segment == segment && at.offset == offset) return uint16_t(n);
    }
    return 0;
}

bool read_code_words(FarPtr at, uint32_t words[2]) {
    const uint8_t* bytes = patch_bytes(at);
    if (bytes == nullptr) return false;
    words[0] = get_le32(bytes);
    words[1] = get_le32(bytes + 4);
    return true;
}

bool write_code_words(FarPtr at, const uint32_t words[2]) {
    uint8_t* bytes = patch_bytes(at);
    if (bytes == nullptr) return false;
    put_le32(bytes, words[0]);
    put_le32(bytes + 4, words[1]);
    return true;
}

int read_text_head(uint16_t n, char head[text_patch_chars]) {
    const char* text = text_chars(n);
    int count = 0;
    for (; text != nullptr && count < text_patch_chars && text[count] != '\0'; ++count) head[count] = text[count];
    return count;
}

void write_text_head(uint16_t n, const char* head, int count) {
    char* text = text_chars(n);
    // Stopping at the terminator keeps the stored length unchanged, however short the text is.
    for (int i = 0; text != nullptr && i < count && i < text_patch_chars && text[i] != '\0'; ++i) text[i] = head[i];
}

} // namespace zintu
