#pragma once
// How every program of the project answers a command line it cannot take: the program's
// name and what is wrong, its usage in one line, and where the whole help is, on stderr.
#include <string>

namespace zintu {

void print_bad_usage(const char* program, const std::string& what, const char* usage_line);

} // namespace zintu
