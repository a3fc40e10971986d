#pragma once
// The fixed words of the script language: phases, the chip's registers by byte, the
// operators of register moves, the signals SET and CLEAR drive, and the reserved words
// that no name may take.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zintu::assembler {

// Words compare in any letter case.
inline bool same_word(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = char(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = char(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

// The SCSI phase a name stands for (MSG, C/D, I/O as the chip numbers phases).
std::optional<uint8_t> phase_code(std::string_view name);

// A register byte by name: the one-byte registers by their mnemonic, the wider ones
// by their mnemonic and the byte's number (SRTCHA0 is the low byte of SRTCHA).
struct RegisterByte {
    uint8_t offset;
    bool wide_without_byte;  // a wide register named without its byte number
    uint8_t width;
};
std::optional<RegisterByte> register_byte(std::string_view name);
constexpr uint8_t sfbr_offset = 0x08;

// Operators of a register move, by word or symbol; `takes_data` is false for shifts.
struct MoveOperator {
    uint8_t code;  // bits 26-24 of the instruction
    bool takes_data;
};
std::optional<MoveOperator> move_operator(std::string_view word);

// SET and CLEAR: the bit of word 1 each signal takes.
std::optional<uint32_t> signal_bit(std::string_view name);

// Mnemonics, keywords, phases, registers and operator words.
bool is_reserved_word(std::string_view name);

// The words of one kind nearest in spelling to a word that is none of them, for an
// error's "did you mean ...?": "SRTCHA0", "DATA_IN or DATA_OUT"; empty when none is
// near enough to be a likely slip.
enum class WordKind : uint8_t { register_byte, phase, mnemonic };
std::string nearest_words(std::string_view word, WordKind kind);

// The one message for a word that stands where a register must (or may) and is none:
// "'SCRATCHA0' is not a register of this SIOP (did you mean SRTCHA0?)".
std::string not_a_register(std::string_view word);

} // namespace zintu::assembler
