/*
 * Turns source text into something a generated C header can carry. One entry point copies a line
 * byte by byte into comment text, looking at the last character already written to decide where a
 * space must split a pair. The other tests an identifier against a sorted word table, then the
 * underscore prefixes, then the patterns of the <stdint.h> names. Both work on their arguments
 * alone and share no changing state.
 */
#include "asm/c_text.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace zintu::assembler {

namespace {

// Sorted, for a binary search.
constexpr std::array<std::string_view, 64> c_words = {
    "_Alignas", "_Alignof", "_Atomic", "_BitInt", "_Bool", "_Complex", "_Decimal128", "_Decimal32",
    "_Decimal64", "_Generic", "_Imaginary", "_Noreturn", "_Static_assert", "_Thread_local", "alignas", "alignof",
    "asm", "auto", "bool", "break", "case", "char", "const", "constexpr",
    "continue", "default", "do", "double", "else", "enum", "extern", "false",
    "float", "for", "goto", "i386", "if", "inline", "int", "linux",
    "long", "main", "nullptr", "register", "restrict", "return", "short", "signed",
    "sizeof", "static", "static_assert", "struct", "switch", "thread_local", "true", "typedef",
    "typeof", "typeof_unqual", "union", "unix", "unsigned", "void", "volatile", "while",
};
// A word added out of order stops the build here; otherwise the binary search could miss words
// without notice.
static_assert(std::is_sorted(c_words.begin(), c_words.end()));

bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }
// The size test comes first because the subtraction would wrap for a shorter `s`, and substr would
// throw.
bool ends_with(std::string_view s, std::string_view p) { return s.size() >= p.size() && s.substr(s.size() - p.size()) == p; }

bool is_digits(std::string_view s) {
    // all_of is true for an empty range, so emptiness is refused apart: "int_t" has no width and
    // is no type.
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// int8_t ... uintmax_t, int_least16_t, uint_fast64_t.
bool is_stdint_type(std::string_view n) {
    if (!ends_with(n, "_t")) return false;
    n.remove_suffix(2);
    // "uint_fast64_t" shrinks to "uint_fast64", "int_fast64", "_fast64" and then "64".
    if (starts_with(n, "u")) n.remove_prefix(1);
    if (!starts_with(n, "int")) return false;
    n.remove_prefix(3);
    if (n == "ptr" || n == "max") return true;
    if (starts_with(n, "_least")) n.remove_prefix(6);
    else if (starts_with(n, "_fast")) n.remove_prefix(5);
    return is_digits(n);
}

// INT8_MAX, UINT_LEAST16_MAX, INTMAX_C, SIZE_MAX, WCHAR_MIN ...
bool is_stdint_macro(std::string_view n) {
    for (std::string_view limit : {"PTRDIFF_", "SIG_ATOMIC_", "SIZE_", "WCHAR_", "WINT_"})
        if (starts_with(n, limit)) return n.substr(limit.size()) == "MAX" || n.substr(limit.size()) == "MIN";
    if (starts_with(n, "U")) n.remove_prefix(1);
    if (!starts_with(n, "INT")) return false;
    n.remove_prefix(3);
    // The last underscore splits off the kind, as a width may hold one itself: "_LEAST16_MAX"
    // gives "_LEAST16" and "MAX".
    size_t last = n.rfind('_');
    if (last == std::string_view::npos) return false;
    std::string_view kind = n.substr(last + 1), width = n.substr(0, last);
    if (kind != "MAX" && kind != "MIN" && kind != "C") return false;
    if (width == "MAX" || width == "PTR") return true;
    if (starts_with(width, "_LEAST")) width.remove_prefix(6);
    else if (starts_with(width, "_FAST")) width.remove_prefix(5);
    return is_digits(width);
}

// U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069, as UTF-8: the number,
// or 0 when the bytes at `p` are none of them.
unsigned bidi_control_at(std::string_view s, size_t p) {
    // Bytes past the end read as 0, so a sequence cut short by the line's end matches nothing.
    auto byte = [&](size_t k) { return p + k < s.size() ? static_cast<unsigned char>(s[p + k]) : 0u; };
    if (byte(0) == 0xD8 && byte(1) == 0x9C) return 0x061C;
    if (byte(0) != 0xE2) return 0;
    // E2 80 AE gives 0x2000 | 0 | 0x2E = 0x202E.
    unsigned code = 0x2000 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
    if ((byte(1) & 0xC0) != 0x80 || (byte(2) & 0xC0) != 0x80) return 0;
    bool bidi = code == 0x200E || code == 0x200F || (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
    return bidi ? code : 0;
}

} // namespace

std::string c_comment_text(std::string_view line) {
    std::string text;
    for (size_t k = 0; k < line.size(); ++k) {
        char c = line[k];
        if (unsigned code = bidi_control_at(line, k)) {
            char name[16];
            std::snprintf(name, sizeof name, "<U+%04X>", code);
            text += name;
            // The loop's own ++k steps over the sequence's remaining byte.
            k += code == 0x061C ? 1 : 2;
            continue;
        }
        char before = text.empty() ? '\0' : text.back();
        // "*/" ends the comment, "/*" draws -Wcomment, "??" may start a trigraph.
        if ((c == '/' && before == '*') || (c == '*' && before == '/') || (c == '?' && before == '?')) text += ' ';
        // The cast keeps UTF-8 bytes from 0x80 up from comparing as negative where char is signed.
        bool control = static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
        text += control ? ' ' : c;
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\\')) text.pop_back();
    return text;
}

bool is_c_reserved(std::string_view name) {
    if (std::binary_search(c_words.begin(), c_words.end(), name)) return true;
    if (starts_with(name, "__") || (name.size() > 1 && name[0] == '_' && name[1] >= 'A' && name[1] <= 'Z')) return true;
    return is_stdint_type(name) || is_stdint_macro(name);
}

} // namespace zintu::assembler
