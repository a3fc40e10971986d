#include "asm/line_scanner.h"

#include <cctype>

#include "asm/script_words.h"

namespace zintu::assembler {

namespace {

bool is_name_start(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool is_name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

int digit_in_base(char c, int base) {
    int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
            : std::isxdigit(static_cast<unsigned char>(c)) ? std::toupper(static_cast<unsigned char>(c)) - 'A' + 10
                                                            : 99;
    return d < base ? d : -1;
}

} // namespace

LineScanner::LineScanner(std::string_view line) : line_(line) { current_ = scan(); }

Token LineScanner::next() {
    Token t = current_;
    current_ = failed() ? Token{Token::end, {}, 0, t.column, false} : scan();
    return t;
}

bool LineScanner::at_word(std::string_view w) const { return current_.kind == Token::word && same_word(current_.text, w); }

bool LineScanner::take(char symbol) {
    if (!at(symbol)) return false;
    next();
    return true;
}

bool LineScanner::take_word(std::string_view w) {
    if (!at_word(w)) return false;
    next();
    return true;
}

void LineScanner::fail(int column, std::string message) {
    if (failed()) return;
    error_ = LineError{column, std::move(message)};
    current_ = Token{Token::end, {}, 0, column, false};
}

std::string LineScanner::describe(const Token& t) {
    if (t.kind == Token::end) return t.comment ? "a comment" : "the end of the line";
    return "'" + std::string(t.text) + "'";
}

Token LineScanner::scan() {
    while (pos_ < line_.size() && (line_[pos_] == ' ' || line_[pos_] == '\t')) ++pos_;
    Token t;
    t.column = int(pos_);
    if (pos_ >= line_.size()) return t;
    char c = line_[pos_];
    if (c == ';') {
        t.comment = true;
        return t;
    }
    size_t start = pos_;
    if (is_name_start(c)) {
        while (pos_ < line_.size() && is_name_char(line_[pos_])) ++pos_;
        t.kind = Token::word;
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
        scan_number(t);
        if (failed()) return Token{Token::end, {}, 0, t.column, false};
    } else if (std::isprint(static_cast<unsigned char>(c))) {
        ++pos_;
        t.kind = Token::symbol;
    } else {
        fail(int(pos_), "unexpected character");
        return Token{Token::end, {}, 0, t.column, false};
    }
    t.text = line_.substr(start, pos_ - start);
    return t;
}

void LineScanner::scan_number(Token& t) {
    int base = 10;
    if (line_[pos_] == '0') {
        char after = pos_ + 1 < line_.size() ? line_[pos_ + 1] : '\0';
        if (after == 'x') base = 16, pos_ += 2;
        else if (after == 'b') base = 2, pos_ += 2;
        else base = 8;
    }
    size_t digits = pos_;
    uint64_t value = 0;
    for (int d; pos_ < line_.size() && (d = digit_in_base(line_[pos_], base)) >= 0; ++pos_) {
        value = value * uint64_t(base) + uint64_t(d);
        if (value > 0xFFFFFFFFull) {
            fail(t.column, "number is out of range (more than 32 bits)");
            return;
        }
    }
    bool needs_digits = base == 16 || base == 2;
    if ((needs_digits && pos_ == digits) || (pos_ < line_.size() && is_name_char(line_[pos_]))) {
        fail(t.column, base == 8 ? "malformed number (a leading 0 makes it octal)" : "malformed number");
        return;
    }
    t.kind = Token::number;
    t.value = uint32_t(value);
}

} // namespace zintu::assembler
