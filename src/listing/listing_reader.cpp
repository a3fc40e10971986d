/*
 * Cuts a file read in 64 KiB blocks into lines for the caller's buffer. The constructor opens the
 * file, and next_line takes up where the last call stopped, calling fill for a new block whenever
 * at_ reaches size_, so a line may span blocks. A file that could not be opened gives no lines.
 */
#include "listing/listing_reader.h"

#include <algorithm>
#include <cstring>

namespace zintu {

ListingReader::ListingReader(const std::string& name)
    : file_(open_for_reading(name)), block_(new char[block_size]) {}

bool ListingReader::fill() {
    at_ = size_ = 0;
    if (file_ != nullptr) size_ = std::fread(block_.get(), 1, block_size, file_.get());
    block_has_cr_ = std::memchr(block_.get(), '\r', size_) != nullptr;
    block_has_nul_ = std::memchr(block_.get(), '\0', size_) != nullptr;
    return size_ > 0;
}

bool ListingReader::next_line(char* chars, int& c_length) {
    int length = 0;
    bool has_nul = false;
    // One byte is held back for the terminator; a longer line comes out in several pieces.
    while (length < listing_piece - 1) {
        if (at_ == size_ && !fill()) break;
        // Copy the run up to the next line end or carriage return in one go.
        const char* from = block_.get() + at_;
        size_t span = std::min(size_ - at_, size_t(listing_piece - 1 - length));
        const char* newline = static_cast<const char*>(std::memchr(from, '\n', span));
        size_t run = newline != nullptr ? size_t(newline - from) + 1 : span;
        has_nul = has_nul || (block_has_nul_ && std::memchr(from, '\0', run) != nullptr);
        const char* cr = block_has_cr_ ? static_cast<const char*>(std::memchr(from, '\r', run)) : nullptr;
        if (cr == nullptr) {
            std::memcpy(chars + length, from, run);
            length += int(run);
            at_ += run;
            if (newline != nullptr) break;
            continue;
        }
        size_t before = size_t(cr - from);
        std::memcpy(chars + length, from, before);
        length += int(before);
        at_ += before + 1;
        // A carriage return before a newline is part of the line end.
        if (at_ == size_) fill();
        // If the carriage return was the block's last byte, a new block is in place by now; at the
        // end of the file size_ is 0 and the return is kept.
        if (at_ < size_ && block_[at_] == '\n') {
            ++at_;
            chars[length++] = '\n';
            break;
        }
        chars[length++] = '\r';
    }
    chars[length] = '\0';
    c_length = has_nul ? int(std::strlen(chars)) : length;
    return length > 0;
}

} // namespace zintu
