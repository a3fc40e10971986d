#pragma once
// What a driver's build takes from an assembled script: a C header with the words as
// an array, the ENTRY offsets and ABSOLUTE values, and the words the host patches or
// relocates; and the bare word list.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "asm/assembler.h"

namespace zintu::assembler {

// Zintu's own names (`disk_entry_x`, `disk_patches_x`), or the names driver C code
// uses (`Ent_x`, `A_x_used`, `LABELPATCHES`).
enum class HeaderNames : uint8_t { zintu, driver };

struct Header {
    std::string text;
    std::vector<Diagnostic> errors;  // a name C cannot take, or two that make one; then no text
};

// The array is named after the first PROC, else (Zintu's names) after the source
// file's base name made a C identifier, or (driver names) SCRIPT.
Header driver_header(const ScriptWords& script, std::string_view source_name, HeaderNames names = HeaderNames::zintu);

// One instruction a line, its words in hexadecimal separated by blanks.
std::string word_list(const ScriptWords& script);

} // namespace zintu::assembler
