/*
 * Lays out listing lines in fixed columns and appends them to one string. Most calls go through
 * add(), which numbers and trims the line; raw() leaves the count alone, so the numbers follow the
 * order of the other calls.
 */
#include "support/listing_builder.h"

namespace zintu::test {

namespace {

// Longer text is kept whole and pushes the later columns right.
std::string padded(const std::string& s, size_t width) { return s.size() >= width ? s : s + std::string(width - s.size(), ' '); }

std::string right_aligned(int n) {
    std::string s = std::to_string(n);
    return s.size() >= 4 ? s : std::string(4 - s.size(), ' ') + s;
}

std::string trimmed_right(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

} // namespace

Listing& Listing::add(const std::string& address, const std::string& w1, const std::string& w2, const std::string& rest) {
    ++count_;
    // The columns add up as 4 + 1 = 5, 5 + 8 + 2 = 15, 15 + 8 + 1 = 24 and 24 + 8 + 1 = 33.
    std::string line = right_aligned(count_) + " " + padded(address, 8) + "  " + padded(w1, 8) + " " + padded(w2, 8) + " " + rest;
    text_ += trimmed_right(line) + "\n";
    return *this;
}

Listing& Listing::code(const std::string& address, const std::string& w1, const std::string& w2, const std::string& source) {
    return add(address, w1, w2, source);
}

Listing& Listing::move(const std::string& address, const std::string& w1, const std::string& w2, const std::string& w3,
                       const std::string& source) {
    return add(address, w1, w2, padded(w3, 8) + " " + source);
}

Listing& Listing::data(const std::string& address, const std::string& source) { return add(address, "", "", source); }

Listing& Listing::plain(const std::string& source) { return add("", "", "", source); }

Listing& Listing::raw(const std::string& line) {
    text_ += line;
    return *this;
}

Listing& Listing::numbered(const std::string& rest) {
    ++count_;
    // Neither spaced nor trimmed: rest brings its own leading blanks.
    text_ += right_aligned(count_) + rest + "\n";
    return *this;
}

} // namespace zintu::test
