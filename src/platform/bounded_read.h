#pragma once
// Reading a file the programs are given (a bus description, a host program, a register
// file, a listing, a help text): only a regular file, and only up to a size no such file
// comes near, so a folder, a FIFO nobody writes or a device that never ends is refused
// at once instead of failing late, waiting for ever or filling memory.
#include <cstddef>
#include <string>

namespace zintu {

// The largest text file any program reads whole: far more than a real one holds.
constexpr size_t largest_text_file = size_t(16) << 20;

// A descriptor open for reading on the regular file of that name (opened without
// waiting, so a FIFO never blocks, and checked once open, so nothing swapped in between
// is read); -1, with why, for anything else.
int open_regular_file(const std::string& name, std::string& why);

// Why a name cannot be opened as a regular file for reading, in lower case ("no such
// file or directory", "not a regular file"); empty when it can. Never waits on a FIFO.
std::string regular_file_problem(const std::string& name);

// Whether a name stands for something there that is no regular file (a folder, a device,
// a FIFO): what must be refused before anything would wait on it or call it missing.
bool names_a_non_regular_file(const std::string& name);

// The whole file into `text`; empty when all of it was read, else why not ("not a
// regular file", "larger than 16 MiB", the system's words for an error).
std::string read_bounded_file(const std::string& name, size_t limit, std::string& text);

} // namespace zintu
