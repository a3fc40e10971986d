#pragma once
// What a driver's build takes from an assembled script: a C header with the words as
// an array, the ENTRY offsets and ABSOLUTE values, and the words the host patches or
// relocates; and the bare word list.
#include <string>
#include <string_view>

#include "asm/assembler.h"

namespace zintu::assembler {

// The array is named after the first PROC, else after the source file's base name
// (made a C identifier).
std::string driver_header(const ScriptWords& script, std::string_view source_name);

// One instruction a line, its words in hexadecimal separated by blanks.
std::string word_list(const ScriptWords& script);

// The name the header's array takes.
std::string array_name(const ScriptWords& script, std::string_view source_name);

} // namespace zintu::assembler
