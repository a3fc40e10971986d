/*
 * Prints one register value bit by bit into a window, switching colours so that each bit's value
 * stands apart from its words.
 */
#include "chip/bit_list.h"

#include "chip/register_table.h"

namespace zintu {

void print_bit_list(WindowHandle w, int register_index, uint8_t value, int value_attr, BitLineBreak line_break) {
    // The words table has rows for indices 0-32 only.
    if (register_index < 0 || register_index >= single_byte_register_count) return;
    int text_attr = w->attr;
    int border_attr = w->border_attr;
    const char* before = line_break == BitLineBreak::before ? "\n" : "";
    const char* after = line_break == BitLineBreak::after ? "\n" : "";
    for (int b = 7; b >= 0; --b) {
        wn_color(w, value_attr, border_attr);
        wn_printf(w, "%s %1x ", before, (value >> b) & 1);
        wn_color(w, text_attr, border_attr);
        // Descriptions are stored bit 7 first: bit 5 is in column 2.
        wn_printf(w, " = (%d) %s%s", b, bit_descriptions[register_index][7 - b], after);
    }
}

} // namespace zintu
