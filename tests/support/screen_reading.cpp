/*
 * Finds the debugger's register values and message box by fixed screen positions, which must
 * change along with the program's layout.
 */
#include "support/screen_reading.h"

#include "chip/register_table.h"

namespace zintu::test {

namespace {

constexpr int box_top_row = 4, box_left = 25, box_width = 54, box_rows = 10;
constexpr int register_top_row = 16, register_rows = 8, register_column_width = 10, value_offset = 7;

std::string trimmed_right(std::string s, char c) {
    while (!s.empty() && s.back() == c) s.pop_back();
    return s;
}

} // namespace

std::string register_value_shown(const Harness& h, int index) {
    // Registers run down the columns, eight to each: index 10 is at row 16 + 2 and column 1 + 10 +
    // 7. A byte takes two digits.
    return h.text(register_top_row + index % register_rows,
                  1 + register_column_width * (index / register_rows) + value_offset,
                  2 * register_table[size_t(index)].width);
}

std::string message_box_text(const Harness& h) {
    std::string s;
    for (int r = 0; r < box_rows; ++r) s += trimmed_right(h.text(box_top_row + r, box_left, box_width), ' ') + "\n";
    return trimmed_right(s, '\n');
}

void close_message_box(Harness& h, const std::string& text, std::vector<std::string>& boxes) {
    // The condition itself saves the box, before the key can close it. h and boxes are held by
    // reference and must outlive the run.
    h.when([&h, &boxes, text] {
        if (!h.on_screen(text)) return false;
        boxes.push_back(message_box_text(h));
        return true;
    }, letter_key('x'), "a box with " + text);
}

} // namespace zintu::test
