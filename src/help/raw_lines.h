#pragma once
// Line reading for the help files: raw bytes, no line-end translation.
#include <cstdint>
#include <cstdio>

namespace zintu {

// Reads up to max_length bytes, stopping after a LF, into buffer (which gets a NUL after
// them and must hold max_length + 1). Returns the number of bytes read, 0 at end of file.
// NUL bytes in the file are read as blanks, so that a line is a plain C string.
int read_raw_piece(std::FILE* file, char* buffer, int max_length);

// Discards the rest of a line whose first piece did not reach its LF.
void skip_rest_of_line(std::FILE* file);

// A decimal number as the index writes it: leading blanks and a sign allowed, reading
// stops at the first non-digit; held to the 32-bit range.
int32_t parse_help_offset(const char* text);

} // namespace zintu
