/*
 * Opens a growing popup, prints the text, adds a bit list when the index is that of a single-byte
 * register, and blocks until a key arrives.
 */
#include "shell/message_box.h"

#include "chip/bit_list.h"
#include "chip/register_table.h"
#include "screen/video.h"
#include "screen/window.h"
#include "shell/colors.h"

namespace zintu {

uint8_t message_box(const char* text, int attr, uint8_t register_index) {
    // With its frame the box is 56 wide and fills columns 24 to 79.
    WindowHandle w = wn_open(page_growing, 3, 24, 54, 10, attr, attr);
    if (w == nullptr) return 0;
    wn_wrap(w, 0);
    hide_cursor();
    wn_locate(w, 0, 0);
    wn_printf(w, "%s", text);
    if (register_index != 0 && register_index < single_byte_register_count)
        print_bit_list(w, register_index, register_table[register_index].last_low_byte, make_attr(7, 4, 0, 0),
                       BitLineBreak::before);
    uint8_t scan_code = scan_code_of(read_key());
    wn_close(w);
    return scan_code;
}

} // namespace zintu
