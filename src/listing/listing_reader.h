#pragma once
// Reads a listing as a text file, in pieces of at most 255 characters as the C
// library's line reading gives them: up to and including the newline, a CR LF line end
// read as one newline. Reads the file in large blocks, so a long listing costs little
// more than the bytes it holds.
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/dos.h"

namespace zintu {

constexpr int listing_piece = 256;  // 255 characters and the terminator
// Room for a piece and for filling a short line out to column 33.
constexpr int listing_line_buffer = listing_piece + 64;

class ListingReader {
public:
    explicit ListingReader(const std::string& name);

    bool is_open() const { return file_ != nullptr; }
    void close() { file_.reset(); }
    // The next piece into chars (at least listing_piece bytes), NUL-terminated, and its
    // length as a C string (up to a NUL byte the piece may hold); false at the end of
    // the file when nothing was read.
    bool next_line(char* chars, int& length);

private:
    bool fill();  // the next block of the file; false at its end

    FileHandle file_;
    static constexpr size_t block_size = 1 << 16;
    std::unique_ptr<char[]> block_;
    size_t size_ = 0;
    size_t at_ = 0;
    // Most listings have neither: their lines need no second look.
    bool block_has_cr_ = false;
    bool block_has_nul_ = false;
};

} // namespace zintu
