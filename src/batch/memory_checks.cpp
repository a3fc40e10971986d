/*
 * Parses the dump and expected-byte arguments, finds their addresses, and reads, prints or
 * compares the memory there. Parsing needs no listing and leaves the address as text. Resolving
 * does need the loaded listing, because an address can be one of its names, and it also checks the
 * range that read_memory relies on. The functions share no state of their own; failures come back
 * as the end of a sentence, which the caller puts after the argument.
 */
#include "batch/memory_checks.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "listing/symbol_names.h"
#include "listing/symbols.h"
#include "platform/hardware.h"
#include "platform/hex_digits.h"

namespace zintu {

namespace {

bool all_hex(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (hex_digit(c) < 0) return false;
    return true;
}

std::optional<uint32_t> whole_number(std::string_view text, uint64_t largest) {
    // strtoull would accept leading blanks and a sign, and turn "-1" into a huge value, so the
    // text must start with a digit.
    if (text.empty() || text[0] < '0' || text[0] > '9') return std::nullopt;
    std::string copy(text);
    char* end = nullptr;
    // strtoull sets errno on overflow but does not clear it on success, so an old error would
    // refuse a good number.
    errno = 0;
    // Base 0 lets the prefix choose: "16", "0x10" and "020" are all 16. In "08" the parse stops at
    // the 8, and the check for the end refuses it.
    unsigned long long value = std::strtoull(copy.c_str(), &end, 0);
    if (errno != 0 || *end != '\0' || value > largest) return std::nullopt;
    return uint32_t(value);
}

// "seg:off", both hexadecimal of at most four digits.
std::optional<uint32_t> segment_and_offset(std::string_view text) {
    size_t colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    std::string_view segment = text.substr(0, colon), offset = text.substr(colon + 1);
    if (!all_hex(segment) || !all_hex(offset) || segment.size() > 4 || offset.size() > 4) return std::nullopt;
    // The sum is not wrapped at 1 MiB: 1234:0005 is 0x12345, but FFFF:FFFF is 0x10FFEF, which
    // resolve_memory_address then refuses.
    return uint32_t(std::strtoul(std::string(segment).c_str(), nullptr, 16) * 16 +
                    std::strtoul(std::string(offset).c_str(), nullptr, 16));
}

std::string hex_byte(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02x", value);
    return text;
}

std::string hex_address(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", value);
    return text;
}

} // namespace

bool parse_memory_dump(const std::string& text, MemoryDump& dump, std::string& problem) {
    // Splits at the last comma, so "buf,0x10" gives the address "buf" and length 16. Whether the
    // address means anything is decided later, in resolve_memory_address.
    size_t comma = text.rfind(',');
    if (comma == std::string::npos || comma == 0) {
        problem = "is not ADDR,LEN";
        return false;
    }
    std::optional<uint32_t> length = whole_number(std::string_view(text).substr(comma + 1), pc_memory_size);
    if (!length || *length == 0) {
        problem = "has no length from 1 to " + std::to_string(pc_memory_size) + " after its comma";
        return false;
    }
    dump.address = text.substr(0, comma);
    dump.length = *length;
    return true;
}

bool parse_expected_bytes(const std::string& text, ExpectedBytes& expected, std::string& problem) {
    size_t equals = text.rfind('=');
    if (equals == std::string::npos || equals == 0) {
        problem = "is not ADDR=HEX";
        return false;
    }
    std::string_view hex = std::string_view(text).substr(equals + 1);
    if (hex.size() >= 2 && hex[0] == '0' && (hex[1] == 'x' || hex[1] == 'X')) hex.remove_prefix(2);
    // An empty text fails all_hex, so "buf=" and "buf=0x" are refused along with an odd number of
    // digits.
    if (!all_hex(hex) || hex.size() % 2 != 0) {
        problem = "has no whole bytes of hexadecimal digits after its '='";
        return false;
    }
    expected.address = text.substr(0, equals);
    expected.bytes.clear();
    // Two digits make a byte, the high one first, in memory order: "1f2e" is 0x1f and then 0x2e.
    for (size_t i = 0; i < hex.size(); i += 2)
        expected.bytes.push_back(uint8_t(hex_digit(hex[i]) * 16 + hex_digit(hex[i + 1])));
    return true;
}

// The form is chosen by a colon first, then by a leading digit, and a name comes last. So "1000"
// is the decimal address 1000, while "1000:0" is 0x10000.
std::optional<uint32_t> resolve_memory_address(const std::string& address, uint32_t length, std::string& problem) {
    std::optional<uint32_t> physical;
    if (address.find(':') != std::string::npos) {
        physical = segment_and_offset(address);
        if (!physical) problem = "is not a hexadecimal seg:off";
    } else if (!address.empty() && std::isdigit(static_cast<unsigned char>(address[0]))) {
        physical = whole_number(address, 0xFFFFFFFFull);
        if (!physical) problem = "is not a 32-bit address";
    } else if (is_symbol_name(address)) {
        physical = symbol_address(address);
        if (!physical) problem = "is no label or definition of the listing";
    } else {
        problem = "is no address, seg:off or name";
    }
    // The sum is made in 64 bits, because 0xFFFFFFFF plus 1 would wrap to 0 in 32 and pass. A
    // range may end exactly at the limit: 0xFFFFF with length 1 is accepted.
    if (physical && uint64_t(*physical) + length > pc_memory_size) {
        problem = "reaches past the PC's memory (the first MiB)";
        return std::nullopt;
    }
    return physical;
}

std::vector<std::string> unresolved_addresses(const std::vector<MemoryDump>& dumps,
                                              const std::vector<ExpectedBytes>& expected,
                                              const std::vector<ExpectedBytes>& own, const std::string& listing) {
    std::vector<std::string> lines;
    // Only the reason is kept and the address found is dropped. Lines come in the order of the
    // arguments, with the script's own expectations last.
    auto check = [&](const std::string& origin, const std::string& address, uint32_t length) {
        std::string why;
        if (!resolve_memory_address(address, length, why)) lines.push_back(origin + address + " " + why);
    };
    for (const MemoryDump& d : dumps) check("--dump: ", d.address, d.length);
    for (const ExpectedBytes& e : expected) check("--expect-bytes: ", e.address, uint32_t(e.bytes.size()));
    for (const ExpectedBytes& e : own) check(listing + ": expect: bytes ", e.address, uint32_t(e.bytes.size()));
    return lines;
}

std::vector<uint8_t> read_memory(uint32_t physical, uint32_t length) {
    std::vector<uint8_t> bytes;
    bytes.reserve(length);
    for (uint32_t k = 0; k < length; ++k) {
        uint32_t at = physical + k;
        // Splits the address into a segment and an offset below 16: 0x12345 is read as 1234:0005.
        // The segment fits 16 bits only below 1 MiB, and making a new pair for each byte keeps the
        // offset from wrapping in a long read.
        bytes.push_back(mem_read_byte(uint16_t(at >> 4), uint16_t(at & 0xF)));
    }
    return bytes;
}

std::string hex_dump(uint32_t physical, const std::vector<uint8_t>& bytes) {
    std::string text;
    for (size_t row = 0; row < bytes.size(); row += 16) {
        // A row takes 59 characters here: 9 for the address, 2 for the gaps before each group of
        // eight, and 48 for the bytes.
        char line[96];
        int n = std::snprintf(line, sizeof line, "%08x ", unsigned(physical + row));
        std::string chars;
        for (size_t k = row; k < row + 16; ++k) {
            if (k % 8 == 0) line[n++] = ' ';
            if (k < bytes.size()) {
                n += std::snprintf(line + n, sizeof line - size_t(n), "%02x ", bytes[k]);
                chars += bytes[k] >= 0x20 && bytes[k] < 0x7F ? char(bytes[k]) : '.';
            } else {
                // A short last row is filled with blanks as wide as a byte, so its character
                // column lines up with the rows above.
                n += std::snprintf(line + n, sizeof line - size_t(n), "   ");
            }
        }
        text += std::string(line, size_t(n)) + " |" + chars + "|\n";
    }
    return text;
}

std::string compare_expected_bytes(const ExpectedBytes& expected, uint32_t physical, const std::vector<uint8_t>& found) {
    // first starts at the size, an index no byte has, to mean that no difference has been seen.
    // Expecting 01 02 03 and finding 01 05 04 reports byte 1 and "2 of 3 bytes differ".
    size_t first = expected.bytes.size(), differing = 0;
    for (size_t k = 0; k < expected.bytes.size(); ++k) {
        if (k < found.size() && found[k] == expected.bytes[k]) continue;
        if (first == expected.bytes.size()) first = k;
        ++differing;
    }
    if (differing == 0) return {};
    return "memory at " + expected.address + " differs at byte " + std::to_string(first) + " (" +
           hex_address(physical + uint32_t(first)) + "): expected " + hex_byte(expected.bytes[first]) + ", got " +
           hex_byte(found[first]) + " (" + std::to_string(differing) + " of " + std::to_string(expected.bytes.size()) +
           " bytes differ)";
}

} // namespace zintu
