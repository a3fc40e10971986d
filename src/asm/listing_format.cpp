/*
 * Builds listing text by appending to a caller's string: the number, the optional address and
 * words in hex, then the source text padded out to its column. Columns are measured from the
 * string's size on entry, so the string may already hold earlier lines. The trailer is appended
 * once the lines are done.
 */
#include "asm/listing_format.h"


namespace zintu::assembler {

namespace {

void append_hex(std::string& out, uint32_t value) {
    static constexpr char digits[] = "0123456789ABCDEF";
    char text[word_digits];
    // Fills from the last digit back, so leading zeros stay and the field keeps its width.
    for (int i = word_digits - 1; i >= 0; --i, value >>= 4) text[i] = digits[value & 0xF];
    out.append(text, word_digits);
}

// The line number right-aligned in four columns, as "%4d" gives it.
size_t append_line_number(std::string& out, int number) {
    char text[12];
    int at = int(sizeof text);
    unsigned n = unsigned(number);
    // The do-while gives 0 a digit; a number above 9999 widens the field.
    do text[--at] = char('0' + n % 10);
    while ((n /= 10) != 0);
    while (sizeof text - size_t(at) < 4) text[--at] = ' ';
    out.append(text + at, sizeof text - size_t(at));
    return sizeof text - size_t(at);
}

constexpr size_t tab_width = 8;

void append_expanded(std::string& out, std::string_view text) {
    size_t start = out.size();
    for (size_t tab; (tab = text.find('\t')) != std::string_view::npos; text.remove_prefix(tab + 1)) {
        out += text.substr(0, tab);
        // A tab adds at least one space: after 3 characters 8 - 3 = 5, after 8 characters a full
        // 8.
        out.append(tab_width - (out.size() - start) % tab_width, ' ');
    }
    out += text;
}

} // namespace

size_t expanded_length(std::string_view text) {
    if (text.find('\t') == std::string_view::npos) return text.size();
    size_t length = 0;
    // Must agree with append_expanded: for "ab\tc" the length goes 1, 2, 8, 9.
    for (char c : text) length = c == '\t' ? (length / tab_width + 1) * tab_width : length + 1;
    return length;
}

void append_listing_line(std::string& out, int number, std::optional<uint32_t> address,
                         std::span<const uint32_t> words, std::string_view text) {
    size_t line_start = out.size();
    append_line_number(out, number);
    if (address) {
        out += ' ';
        append_hex(out, *address);
        out += ' ';
        for (uint32_t word : words) {
            out += ' ';
            append_hex(out, word);
        }
    }
    if (!text.empty()) {
        size_t column = size_t(text_column_after(int(words.size())));
        // A five-digit number with an address and two words already reaches column 33, so a single
        // space still parts the words from the text.
        if (out.size() - line_start < column) out.append(line_start + column - out.size(), ' ');
        else out += ' ';
        append_expanded(out, text);
    }
    out += '\n';
}

void append_listing_trailer(std::string& out, int errors, int warnings, std::optional<uint32_t> arch) {
    out.append(79, '-');
    out += '\n';
    out += "Errors: " + std::to_string(errors) + "   Warnings: " + std::to_string(warnings) + "\n";
    if (arch) out += "ARCH " + std::to_string(*arch) + "\n";
}

} // namespace zintu::assembler
