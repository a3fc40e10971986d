/*
 * Turns arbitrary text into letters, digits and underscores, the characters a parameterised test
 * name may hold.
 */
#include "support/test_names.h"

#include <cstdio>

namespace zintu::test {

namespace {

struct SpeltCharacter {
    char c;
    const char* word;
};

constexpr SpeltCharacter spelt_characters[] = {
    {'?', "Q"},     {'-', "Minus"}, {'+', "Plus"},  {';', "Semi"}, {'\t', "Tab"},
    {'.', "Dot"},   {',', "Comma"}, {':', "Colon"}, {'/', "Slash"}, {'=', "Eq"},
};

} // namespace

// For example, "a-1 ?" becomes "aMinus1_Q". Different texts can give the same name, as "-" and
// "Minus" do, so callers must keep the cases of a suite distinct.
std::string readable_test_name(std::string_view text) {
    if (text.empty()) return "Empty";
    std::string name;
    for (char c : text) {
        // Unsigned, so that a byte above 0x7F prints as two hex digits: 0xE9 becomes "xE9".
        unsigned char u = static_cast<unsigned char>(c);
        if ((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z')) {
            name += c;
            continue;
        }
        if (c == ' ' || c == '_') {
            name += '_';
            continue;
        }
        const char* word = nullptr;
        for (const SpeltCharacter& s : spelt_characters)
            if (s.c == c) word = s.word;
        if (word != nullptr) {
            name += word;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "x%02X", u);
            name += hex;
        }
    }
    return name;
}

} // namespace zintu::test
