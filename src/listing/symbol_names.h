#pragma once
// The one spelling of a name in a listing, as the loader reads it: what ends a declared
// name, what ends a name used as an operand, and what may be asked for as a name. The
// loader's operand resolution, the symbol service and every caller that takes a name
// from a user go by these.
#include <array>
#include <cstdint>
#include <string_view>

namespace zintu {

namespace name_rule {

// A declared name runs up to '=', ':', a blank or a tab; one used as an operand up to
// ',', a blank, a tab, '+', '-', ';', a newline or the end of the text.
enum : uint8_t { ends_declaration = 1, ends_operand = 2 };
constexpr std::array<uint8_t, 256> character_classes = [] {
    std::array<uint8_t, 256> classes{};
    for (unsigned char c : {'=', ':', ' ', '\t'}) classes[c] |= ends_declaration;
    for (unsigned char c : {',', ' ', '\t', '+', '-', ';', '\n', '\0'}) classes[c] |= ends_operand;
    return classes;
}();

constexpr uint8_t class_of(char c) { return character_classes[static_cast<unsigned char>(c)]; }
constexpr bool ends_declared_name(char c) { return (class_of(c) & ends_declaration) != 0; }
constexpr bool ends_operand_name(char c) { return (class_of(c) & ends_operand) != 0; }

} // namespace name_rule

// A name as declared and as asked for: not empty, not beginning with a digit (an
// operand that does is a number, never looked up), and holding no character that would
// end it in a declaration or an operand.
constexpr bool is_symbol_name(std::string_view text) {
    if (text.empty() || (text[0] >= '0' && text[0] <= '9')) return false;
    for (char c : text)
        if (name_rule::class_of(c) != 0) return false;
    return true;
}

// The name a declaration's text begins with: up to the first character that ends a
// declared name; empty when that is not a name.
constexpr std::string_view declared_name_at(const char* text) {
    std::string_view rest(text);
    size_t end = 0;
    while (end < rest.size() && !name_rule::ends_declared_name(rest[end])) ++end;
    std::string_view name = rest.substr(0, end);
    return is_symbol_name(name) ? name : std::string_view{};
}

} // namespace zintu
