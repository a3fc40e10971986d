#pragma once
// The chip's 40 registers: title, place in the 64-byte register block, width, the
// mnemonic shown in the register window and the words for every bit of the 33
// single-byte registers.
#include <array>
#include <cstdint>

namespace zintu {

constexpr int register_count = 40;
constexpr int single_byte_register_count = 33;  // indices 0-32; 33-39 are wider

struct RegisterDef {
    const char* title;
    uint8_t chip_offset;
    uint8_t width;
    uint8_t last_low_byte;  // low byte of the value last read; the only field that changes
};

// Register indices the rest of the program names.
namespace reg {
constexpr int CTEST3 = 3;
constexpr int DCMD = 10;
constexpr int DCNTL = 11;
constexpr int DMODE = 14;
constexpr int DSTAT = 15;
constexpr int ISTAT = 17;
constexpr int SBCL = 18;
constexpr int SBDL = 19;
constexpr int SCNTL0 = 21;
constexpr int SSTAT0 = 29;
constexpr int DBC = 33;
constexpr int DSP = 35;
constexpr int DSPS = 36;
} // namespace reg

using RegisterTable = std::array<RegisterDef, register_count>;
extern RegisterTable register_table;

// The mnemonic of register k padded with blanks to six characters ("DCMD  ").
extern const char* const register_mnemonics[register_count];

// bit_descriptions[k][0] is bit 7 of register k, bit_descriptions[k][7] bit 0.
extern const char* const bit_descriptions[single_byte_register_count][8];

} // namespace zintu
