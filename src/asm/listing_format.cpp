#include "asm/listing_format.h"

#include <cstdio>

namespace zintu::assembler {

namespace {

void append_hex(std::string& out, uint32_t value) {
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08X", value);
    out.append(digits, 8);
}

} // namespace

void append_listing_line(std::string& out, int number, std::optional<uint32_t> address,
                         std::span<const uint32_t> words, std::string_view text) {
    char prefix[16];
    int length = std::snprintf(prefix, sizeof prefix, "%4d", number);
    out.append(prefix, size_t(length));
    size_t line_start = out.size() - size_t(length);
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
        if (out.size() - line_start < column) out.append(line_start + column - out.size(), ' ');
        else out += ' ';
        out += text;
    }
    out += '\n';
}

void append_listing_trailer(std::string& out, int errors, int warnings) {
    out.append(79, '-');
    out += '\n';
    out += "Errors: " + std::to_string(errors) + "   Warnings: " + std::to_string(warnings) + "\n";
}

} // namespace zintu::assembler
