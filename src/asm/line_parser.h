#pragma once
// Parses one source line into a statement. A line inside a brace list that an
// earlier line opened is read as its continuation.
#include <string_view>

#include "asm/statement.h"

namespace zintu::assembler {

struct ParsedLine {
    Statement statement;
    std::optional<LineError> error;
};

ParsedLine parse_line(std::string_view line, bool inside_brace_list);

} // namespace zintu::assembler
