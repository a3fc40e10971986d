#include "listing/listing_reader.h"

namespace zintu {

ListingReader::ListingReader(const std::string& name)
    : file_(open_for_reading(name)), block_(new char[block_size]) {}

int ListingReader::peek_char() {
    if (at_ == size_) {
        if (file_ == nullptr) return EOF;
        size_ = std::fread(block_.get(), 1, block_size, file_.get());
        at_ = 0;
        if (size_ == 0) return EOF;
    }
    return static_cast<unsigned char>(block_[at_]);
}

int ListingReader::next_char() {
    int c = peek_char();
    if (c != EOF) ++at_;
    return c;
}

bool ListingReader::next_line(char* chars) {
    int length = 0;
    while (length < listing_piece - 1) {
        int c = next_char();
        if (c == EOF) break;
        if (c == '\r' && peek_char() == '\n') c = next_char();
        chars[length++] = char(c);
        if (c == '\n') break;
    }
    chars[length] = '\0';
    return length > 0;
}

} // namespace zintu
