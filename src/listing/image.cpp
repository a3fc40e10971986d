/*
 * Manages the memory a load writes to: the script image and the table area. In the image, code and
 * data grow upwards from emit_ptr while line texts are stacked downwards from the top, and neither
 * may cross the other. Emitted bytes go through take_emit_room, which checks the room, ends the
 * load when there is none, and advances emit_ptr. Text and table writes only return false on
 * failure and leave ending the load to the caller.
 */
#include "listing/image.h"

#include <cstring>

#include "platform/little_endian.h"

namespace zintu {

namespace {

uint8_t* image_bytes(const ListingLoad& load, uint32_t offset, uint32_t count) {
    // Added in 64 bits, so that a huge count cannot wrap round and pass the check.
    if (load.image_memory == nullptr || offset + uint64_t(count) > script_image_size) return nullptr;
    return load.image_memory + offset;
}

uint8_t* table_bytes(const ListingLoad& load, uint32_t offset, uint32_t count) {
    if (load.table_memory == nullptr || offset + uint64_t(count) > table_area_size) return nullptr;
    return load.table_memory + offset;
}

// Room for count bytes at emit_ptr below the lowest text, in 32 bits.
bool fits(uint32_t count) { return uint64_t(listing.emit_ptr.offset) + count <= lowest_text_offset(); }

// The next count bytes at emit_ptr, taken; null, and the load ended, when they do not
// fit below the lowest text.
uint8_t* take_emit_room(ListingLoad& load, uint32_t count) {
    uint8_t* at = fits(count) ? image_bytes(load, listing.emit_ptr.offset, count) : nullptr;
    if (at == nullptr) {
        end_load(load, LoadEnd::memory_limit);
        return nullptr;
    }
    // The cast loses nothing: the sum was checked against lowest_text_offset, itself a 16-bit
    // value. On failure emit_ptr stays where it was.
    listing.emit_ptr.offset = uint16_t(listing.emit_ptr.offset + count);
    return at;
}

} // namespace

void attach_memory(ListingLoad& load) {
    load.image_memory = far_bytes(FarPtr{script_image_segment, 0}, script_image_size);
    load.table_memory = far_bytes(FarPtr{table_area_segment, 0}, table_area_size);
}

uint16_t lowest_text_offset() { return listing.line_text[listing.line_count].offset; }

void end_load(ListingLoad& load, LoadEnd reason) {
    // The first reason stands; a later failure that follows from it does not replace it.
    if (load.load_end == LoadEnd::reading) load.load_end = reason;
}

bool move_emit_to(ListingLoad& load, uint32_t offset) {
    // An offset equal to the lowest text is allowed: it leaves no room but overlaps nothing.
    if (offset > lowest_text_offset()) {
        end_load(load, LoadEnd::memory_limit);
        return false;
    }
    listing.emit_ptr.offset = uint16_t(offset);
    return true;
}

// Moves on even when already aligned: 0x100 and 0x102 both become 0x104. With the address word
// after it, data starts at 0x108, the (offset & ~3) + 8 that table_entry_start computes, so the
// two must change together.
bool align_emit(ListingLoad& load) { return move_emit_to(load, (uint32_t(listing.emit_ptr.offset) & ~3u) + 4); }

bool emit_bytes(ListingLoad& load, const uint8_t* bytes, uint32_t count) {
    uint8_t* at = take_emit_room(load, count);
    if (at != nullptr) std::memcpy(at, bytes, count);
    return at != nullptr;
}

bool emit_byte(ListingLoad& load, uint8_t value) { return emit_bytes(load, &value, 1); }

bool emit_repeated(ListingLoad& load, uint8_t value, uint32_t count) {
    uint8_t* at = take_emit_room(load, count);
    if (at != nullptr) std::memset(at, value, count);
    return at != nullptr;
}

bool emit_word(ListingLoad& load, uint32_t value) {
    uint8_t bytes[4];
    put_le32(bytes, value);
    return emit_bytes(load, bytes, 4);
}

bool store_text(ListingLoad& load, const char* text, uint32_t length, FarPtr& stored_at) {
    uint32_t size = length + 1;
    uint32_t top = lowest_text_offset();
    // The text may end up directly at emit_ptr but not below it. With the lowest text at 0x1000, 5
    // characters and their NUL go to 0xFFA. The caller gets the address in stored_at; the listing
    // is not updated here.
    if (size > top || top - size < listing.emit_ptr.offset) return false;
    uint8_t* at = image_bytes(load, top - size, size);
    if (at == nullptr) return false;
    std::memcpy(at, text, length);
    at[length] = 0;
    stored_at = FarPtr{script_image_segment, uint16_t(top - size)};
    return true;
}

uint32_t word_before(const ListingLoad& load, FarPtr p) {
    uint8_t bytes[4];
    for (int i = 0; i < 4; ++i) {
        // For an offset of 2 the bytes come from 0xFFFE, 0xFFFF, 0 and 1. Each is checked on its
        // own, and one outside both areas reads as 0.
        uint32_t offset = uint16_t(p.offset - 4 + i);  // wraps inside the segment
        const uint8_t* byte = p.segment == script_image_segment ? image_bytes(load, offset, 1)
                              : p.segment == table_area_segment  ? table_bytes(load, offset, 1)
                                                                 : nullptr;
        bytes[i] = byte != nullptr ? *byte : 0;
    }
    return get_le32(bytes);
}

bool write_table_word(ListingLoad& load, uint16_t offset, uint32_t value) {
    uint8_t* at = table_bytes(load, offset, 4);
    if (at == nullptr) return false;
    put_le32(at, value);
    return true;
}

} // namespace zintu
