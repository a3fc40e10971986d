/*
 * Cuts one source line into tokens, holding a single token of lookahead. The constructor scans the
 * first token into current_; next() hands that token out and scans the following one over it, with
 * pos_ as the place to go on from. The first error is kept in error_ and turns current_ into an
 * end, which next() then repeats without scanning. Token texts are views into the line, so its
 * characters must outlive the tokens.
 */
#include "asm/line_scanner.h"

#include <array>

#include "asm/script_words.h"
#include "platform/hex_digits.h"

namespace zintu::assembler {

namespace {

enum : uint8_t { digit = 1, name_start = 2 };
constexpr std::array<uint8_t, 256> char_classes = [] {
    std::array<uint8_t, 256> classes{};
    for (int c = '0'; c <= '9'; ++c) classes[size_t(c)] = digit;
    for (int c = 'a'; c <= 'z'; ++c) classes[size_t(c)] = name_start;
    for (int c = 'A'; c <= 'Z'; ++c) classes[size_t(c)] = name_start;
    classes['_'] = name_start;
    return classes;
}();
// The cast matters where char is signed: byte 0xE9 would otherwise give a negative index. Bytes
// from 0x80 up have class 0.
uint8_t char_class(char c) { return char_classes[static_cast<unsigned char>(c)]; }
bool is_digit(char c) { return char_class(c) == digit; }
bool is_name_start(char c) { return char_class(c) == name_start; }
bool is_name_char(char c) { return char_class(c) != 0; }
bool is_printable(char c) { return c > ' ' && c < 0x7F; }

int digit_in_base(char c, int base) {
    int d = hex_digit(c);
    return d < base ? d : -1;
}

} // namespace

LineScanner::LineScanner(std::string_view line) : line_(line) { scan(current_); }

Token LineScanner::next() {
    Token t = current_;
    if (!failed()) scan(current_);
    return t;
}

void LineScanner::fail(int column, std::string message) {
    if (failed()) return;
    error_ = LineError{column, std::move(message), {}, nullptr};
    current_.kind = Token::end;
    current_.text = {};
    current_.column = column;
    current_.comment = false;
}

std::string LineScanner::describe(const Token& t) {
    if (t.kind == Token::end) return t.comment ? "a comment" : "the end of the line";
    return quoted(t.text);
}

// Into the token in place: building a token aside and copying it costs more than the
// scan itself.
void LineScanner::scan(Token& t) {
    const char* chars = line_.data();
    size_t size = line_.size(), at = pos_;
    while (at < size && (chars[at] == ' ' || chars[at] == '\t')) ++at;
    t.kind = Token::end;
    t.value = 0;
    t.column = int(at);
    t.comment = false;
    t.upper_hex = false;
    t.text = {};
    // An end leaves pos_ on the comment or at the line's size, so a further scan gives the same
    // end.
    pos_ = at;
    if (at >= size) return;
    char c = chars[at];
    if (c == ';' || (c == '/' && at + 1 < size && chars[at + 1] == '/')) {
        t.comment = true;
        return;
    }
    if (is_name_start(c)) {
        while (++at < size && is_name_char(chars[at])) {}
        t.kind = Token::word;
        pos_ = at;
    } else if (is_digit(c)) {
        // After an error fail() has already made t, which is current_, an end; it must not be
        // given a text below.
        if (!scan_number(t)) return;
    } else if (is_printable(c)) {
        pos_ = at + 1;
        t.kind = Token::symbol;
    } else {
        static constexpr char hex[] = "0123456789ABCDEF";
        unsigned char byte = static_cast<unsigned char>(c);
        fail(int(at), std::string("unexpected character (byte 0x") + hex[byte >> 4] + hex[byte & 0xF] + ")");
        return;
    }
    t.text = std::string_view(chars + t.column, pos_ - size_t(t.column));
}

bool LineScanner::scan_number(Token& t) {
    int base = 10;
    if (line_[pos_] == '0') {
        // Only a small b is a prefix: 0B1 is read as octal, stops at the B and is refused as
        // malformed.
        char after = pos_ + 1 < line_.size() ? line_[pos_ + 1] : '\0';
        if (after == 'x' || after == 'X') {
            base = 16;
            pos_ += 2;
            t.upper_hex = after == 'X';
        }
        else if (after == 'b') base = 2, pos_ += 2;
        else base = 8;
    }
    size_t digits = pos_;
    uint64_t value = 0;
    for (int d; pos_ < line_.size() && (d = digit_in_base(line_[pos_], base)) >= 0; ++pos_) {
        value = value * uint64_t(base) + uint64_t(d);
        // Tested after each digit, so the 64-bit value cannot wrap: 0xFFFFFFFF passes, and
        // 0x100000000 fails at its ninth digit.
        if (value > 0xFFFFFFFFull) {
            fail(t.column, "number is out of range (more than 32 bits)");
            return false;
        }
    }
    bool needs_digits = base == 16 || base == 2;
    // Catches a bare 0x, and digits that run into a name character: 12ab, or 09, where the octal
    // reading stops at the 9.
    if ((needs_digits && pos_ == digits) || (pos_ < line_.size() && is_name_char(line_[pos_]))) {
        fail(t.column, base == 8 ? "malformed number (a leading 0 makes it octal)" : "malformed number");
        return false;
    }
    t.kind = Token::number;
    t.value = uint32_t(value);
    return true;
}

} // namespace zintu::assembler
