/*
 * Writes the complaint, the usage line and a help hint to stderr, then simply returns.
 */
#include "platform/usage_words.h"

#include <cstdio>

namespace zintu {

void print_bad_usage(const char* program, const std::string& what, const char* usage_line) {
    std::fprintf(stderr, "%s: %s\n%s\nTry '%s --help' for the options.\n", program, what.c_str(), usage_line, program);
}

} // namespace zintu
