#pragma once
// Reading hexadecimal numbers out of the memory window's typed texts, the way a
// formatted scan of "%0Nx" reads them: leading blanks skipped, then at most N
// characters holding an optional sign, an optional "0x" and the hexadecimal digits.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/far_memory.h"

namespace zintu {

// The number at text[*pos] (at most width characters after the blanks); *pos moves
// past it. Nothing when no hexadecimal digit stands there; *pos is then unchanged.
std::optional<uint32_t> scan_hex(const char* text, size_t* pos, int width);

// "segment:offset", each at most four characters; blanks may stand around either
// number and around the colon, and what follows the offset is ignored. Nothing unless
// both numbers are there.
std::optional<FarPtr> scan_far_address(const char* text);

} // namespace zintu
