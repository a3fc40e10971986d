#include "listing/image.h"

#include <cstring>

namespace zintu {

namespace {

constexpr uint32_t image_size = 0x10000;

uint8_t* image_bytes(uint32_t offset, uint32_t count) {
    if (listing.image_memory == nullptr || offset + uint64_t(count) > image_size) return nullptr;
    return listing.image_memory + offset;
}

uint8_t* table_bytes(uint32_t offset, uint32_t count) {
    if (listing.table_memory == nullptr || offset + uint64_t(count) > table_area_size) return nullptr;
    return listing.table_memory + offset;
}

// Room for count bytes at emit_ptr below the lowest text, in 32 bits.
bool fits(uint32_t count) { return uint64_t(listing.emit_ptr.offset) + count <= lowest_text_offset(); }

void put_word(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = uint8_t(value >> (8 * i));
}

} // namespace

void attach_memory() {
    listing.image_memory = far_bytes(FarPtr{script_image_segment, 0}, image_size);
    listing.table_memory = far_bytes(FarPtr{table_area_segment, 0}, table_area_size);
}

uint16_t lowest_text_offset() { return listing.line_text[listing.line_count].offset; }

void end_load(LoadEnd reason) {
    if (listing.load_end == LoadEnd::reading) listing.load_end = reason;
}

bool move_emit_to(uint32_t offset) {
    if (offset > lowest_text_offset()) {
        end_load(LoadEnd::memory_limit);
        return false;
    }
    listing.emit_ptr.offset = uint16_t(offset);
    return true;
}

bool align_emit() { return move_emit_to((uint32_t(listing.emit_ptr.offset) & ~3u) + 4); }

namespace {

// The next count bytes at emit_ptr, taken; null, and the load ended, when they do not
// fit below the lowest text.
uint8_t* take_emit_room(uint32_t count) {
    uint8_t* at = fits(count) ? image_bytes(listing.emit_ptr.offset, count) : nullptr;
    if (at == nullptr) {
        end_load(LoadEnd::memory_limit);
        return nullptr;
    }
    listing.emit_ptr.offset = uint16_t(listing.emit_ptr.offset + count);
    return at;
}

} // namespace

bool emit_bytes(const uint8_t* bytes, uint32_t count) {
    uint8_t* at = take_emit_room(count);
    if (at != nullptr) std::memcpy(at, bytes, count);
    return at != nullptr;
}

bool emit_byte(uint8_t value) { return emit_bytes(&value, 1); }

bool emit_repeated(uint8_t value, uint32_t count) {
    uint8_t* at = take_emit_room(count);
    if (at != nullptr) std::memset(at, value, count);
    return at != nullptr;
}

bool emit_word(uint32_t value) {
    uint8_t bytes[4];
    put_word(bytes, value);
    return emit_bytes(bytes, 4);
}

bool store_text(const char* text, uint32_t length, FarPtr& stored_at) {
    uint32_t size = length + 1;
    uint32_t top = lowest_text_offset();
    if (size > top || top - size < listing.emit_ptr.offset) return false;
    uint8_t* at = image_bytes(top - size, size);
    if (at == nullptr) return false;
    std::memcpy(at, text, length);
    at[length] = 0;
    stored_at = FarPtr{script_image_segment, uint16_t(top - size)};
    return true;
}

const char* stored_text(uint16_t n) {
    uint32_t low = listing.line_text[n].offset;
    uint32_t high = listing.line_text[n - 1].offset;
    const uint8_t* at = high > low ? image_bytes(low, high - low) : nullptr;
    return at != nullptr ? reinterpret_cast<const char*>(at) : "";
}

uint32_t word_before(FarPtr p) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        uint32_t offset = uint16_t(p.offset - 4 + i);  // wraps inside the segment
        const uint8_t* byte = p.segment == script_image_segment ? image_bytes(offset, 1)
                              : p.segment == table_area_segment  ? table_bytes(offset, 1)
                                                                 : nullptr;
        value |= uint32_t(byte != nullptr ? *byte : 0) << (8 * i);
    }
    return value;
}

bool write_table_word(uint16_t offset, uint32_t value) {
    uint8_t* at = table_bytes(offset, 4);
    if (at == nullptr) return false;
    put_word(at, value);
    return true;
}

} // namespace zintu
