#pragma once
// The tokens of one source line: words, numbers and single punctuation characters, up
// to the end of the line or a ';' or '//' comment. Numbers take the forms the listing's
// reader knows: 0x hexadecimal, 0b binary, a leading 0 octal, else decimal; and 0X,
// which the listing's reader does not know, for operands the assembler resolves.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "asm/script_words.h"
#include "asm/statement.h"

namespace zintu::assembler {

struct Token {
    enum Kind : uint8_t { word, number, symbol, end } kind = end;
    std::string_view text;
    uint32_t value = 0;  // a number's value
    int column = 0;
    bool comment = false;  // an end at a ';' or '//'
    bool upper_hex = false;  // a number written 0X...
};

// A word or name between single quotes, for messages ('x'). Built by appending: GCC 12
// misreads a literal plus a temporary string.
inline std::string quoted(std::string_view text) {
    std::string q(1, '\'');
    q.append(text);
    q += '\'';
    return q;
}

// The first error sticks: once one is found, the scanner gives only ends, so the
// parser above it winds down without further checks.
class LineScanner {
public:
    explicit LineScanner(std::string_view line);

    const Token& peek() const { return current_; }
    Token next();
    bool at(char symbol) const { return current_.kind == Token::symbol && current_.text[0] == symbol; }
    bool at_word(std::string_view w) const { return current_.kind == Token::word && same_word(current_.text, w); }
    // Takes the symbol or the word when it stands next; false otherwise.
    bool take(char symbol) {
        if (!at(symbol)) return false;
        next();
        return true;
    }
    bool take_word(std::string_view w) {
        if (!at_word(w)) return false;
        next();
        return true;
    }

    void fail(int column, std::string message);
    // The first error was about this word, where only `needed` may stand.
    void blame_word(std::string_view word, const char* needed) {
        if (error_) error_->word = word, error_->needed = needed;
    }
    bool failed() const { return error_.has_value(); }
    const std::optional<LineError>& error() const { return error_; }
    // "'x'" for a token, "the end of the line" for an end.
    static std::string describe(const Token& t);

private:
    void scan(Token& t);
    bool scan_number(Token& t);  // false after an error

    std::string_view line_;
    size_t pos_ = 0;
    Token current_;
    std::optional<LineError> error_;
};

} // namespace zintu::assembler
