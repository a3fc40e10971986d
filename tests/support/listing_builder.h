#pragma once
// Listing text in the compiler's layout, for tests and benchmarks alike.
#include <string>

namespace zintu::test {

// Builds listing lines in the compiler's columns, numbering them from 1: line number
// right-aligned in 0-3, address field at 5, words at 15, 24 (and 33), text at 33 (or 42).
class Listing {
public:
    Listing& code(const std::string& address, const std::string& w1, const std::string& w2, const std::string& source);
    Listing& move(const std::string& address, const std::string& w1, const std::string& w2, const std::string& w3,
                  const std::string& source);
    Listing& data(const std::string& address, const std::string& source);
    Listing& plain(const std::string& source);  // no address field
    // A line taken as it is, without number or newline added.
    Listing& raw(const std::string& line);
    // A line numbered as the next one, with this text after the number.
    Listing& numbered(const std::string& rest);

    int lines() const { return count_; }
    const std::string& text() const { return text_; }

private:
    Listing& add(const std::string& address, const std::string& w1, const std::string& w2, const std::string& rest);
    std::string text_;
    int count_ = 0;
};

} // namespace zintu::test
