#pragma once
// Source text made safe for a C header: comments that nothing in them can end or
// turn into a warning, and the identifiers C keeps for itself.
#include <string>
#include <string_view>

namespace zintu::assembler {

// A line as the text of a C comment: no "*/" or "/*", no trigraph, no tab or control
// character, no bidirectional control character (each written as <U+202E>), no
// backslash at the end.
std::string c_comment_text(std::string_view line);

// Whether C or its headers keep the name: a keyword of any C standard, a type or macro
// of <stdint.h>, main, a name reserved to the compiler (__x, _X) or one that GCC
// predefines (linux, unix, i386).
bool is_c_reserved(std::string_view name);

} // namespace zintu::assembler
