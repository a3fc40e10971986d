#pragma once
// Parses one source line into a statement. A line inside a brace list that an
// earlier line opened is read as its continuation.
#include <string_view>

#include "asm/statement.h"

namespace zintu::assembler {

// Fills `statement` (fresh from its constructor); returns the line's first error.
std::optional<LineError> parse_line(std::string_view line, bool inside_brace_list, Statement& statement);

} // namespace zintu::assembler
