#include "platform/terminal_cursor.h"

namespace zintu {

namespace {
constexpr int style_block = 1;
constexpr int style_underline = 3;
constexpr int style_bar = 5;
constexpr int cursor_off_bit = 0x20;  // in the start line, as the video adapter takes it
} // namespace

int cursor_style(int start_line, int end_line) {
    if (start_line & cursor_off_bit) return 0;
    if (start_line >= 5) return style_underline;
    if (start_line <= 1 && end_line <= 5) return style_bar;
    return style_block;
}

} // namespace zintu
