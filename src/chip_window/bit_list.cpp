/*
 * Builds each bit's text from two helpers, one for its value and one for its words, and sends it
 * either straight to a window or into a list of message box lines. Sharing the helpers keeps both
 * forms worded alike.
 */
#include "chip_window/bit_list.h"

#include <cstdio>

#include "chip/register_table.h"

namespace zintu {

namespace {

// Must be asked before words_text, which indexes the table unchecked.
bool has_bit_words(int register_index) {
    return register_index >= 0 && register_index < single_byte_register_count;
}

std::string value_text(uint8_t value, int bit) {
    char text[8];
    // For value 0xA0 and bit 5 the shift gives 5, whose low bit prints as " 1 ".
    std::snprintf(text, sizeof text, " %1x ", (value >> bit) & 1);
    return text;
}

std::string words_text(int register_index, int bit) {
    return " = (" + std::to_string(bit) + ") " + bit_descriptions[register_index][7 - bit];
}

} // namespace

void print_bit_list(WindowHandle w, int register_index, uint8_t value, int value_attr, BitLineBreak line_break) {
    if (!has_bit_words(register_index)) return;
    // Kept from before the loop, since value_attr is set on this same window.
    int text_attr = w->attr;
    int border_attr = w->border_attr;
    const char* before = line_break == BitLineBreak::before ? "\n" : "";
    const char* after = line_break == BitLineBreak::after ? "\n" : "";
    for (int b = 7; b >= 0; --b) {
        wn_color(w, value_attr, border_attr);
        wn_printf(w, "%s%s", before, value_text(value, b).c_str());
        wn_color(w, text_attr, border_attr);
        wn_printf(w, "%s%s", words_text(register_index, b).c_str(), after);
    }
}

std::vector<BoxLine> bit_lines(int register_index, uint8_t value, int value_attr) {
    std::vector<BoxLine> lines;
    if (!has_bit_words(register_index)) return lines;
    for (int b = 7; b >= 0; --b) lines.push_back({{value_text(value, b), value_attr}, {words_text(register_index, b)}});
    return lines;
}

} // namespace zintu
