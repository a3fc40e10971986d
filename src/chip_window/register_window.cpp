#include "chip_window/register_window.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "chip_window/bit_list.h"
#include "chip/chip_access.h"
#include "chip/register_table.h"
#include "platform/program_owner.h"
#include "screen/video.h"
#include "screen/window.h"
#include "ui/colors.h"
#include "ui/input_field.h"
#include "ui/message_box.h"
#include "ui/ui_state.h"

namespace zintu {

namespace {

constexpr int rows_per_column = 8;
constexpr int column_spacing = 10;
constexpr int search_length = 20;
constexpr uint16_t changed_mono_attr = 0x0F;

// Item k is register k: five columns of eight, filled column by column; code k + 1.
std::array<MenuItem, register_count + 1> make_register_items() {
    std::array<MenuItem, register_count + 1> items{};
    for (int k = 0; k < register_count; ++k) {
        items[size_t(k)] = MenuItem{int16_t(k % rows_per_column), int16_t(column_spacing * (k / rows_per_column)),
                                    register_mnemonics[k], uint16_t(k + 1), 0};
    }
    items[register_count] = menu_end;
    return items;
}

const std::array<MenuItem, register_count + 1> register_items = make_register_items();

struct EditorLayout {
    const char* templ;
    const char* help;
};

// The value field by register width (no register has width 2; the editor takes it all
// the same).
EditorLayout editor_layout(int width) {
    switch (width) {
    case 1: return {"tt", "Enter new data value as two hexidecimal digits"};
    case 2: return {"tttt", "Enter new data value as four hexidecimal digits"};
    case 3: return {"tttttt", "Enter new data value as six hexidecimal digits"};
    default: return {"tttttttt", "Enter new data value as eight hexidecimal digits"};
    }
}

bool all_hex_digits(const char* text) {
    for (const char* p = text; *p != '\0'; ++p)
        if (!std::isxdigit(uint8_t(*p))) return false;
    return true;
}

void print_header(WindowHandle w, const RegisterDef& r, int normal, int accent) {
    wn_locate(w, 0, 1);
    if (r.width == 1) wn_printf(w, "ADDR 0x%02X: >> ", r.chip_offset);
    else wn_printf(w, "ADDR 0x%02X-0x%02X: >> ", r.chip_offset, r.chip_offset + r.width - 1);
    wn_color(w, accent, normal);
    wn_printf(w, "%s", r.title);
    wn_color(w, normal, normal);
    wn_printf(w, " <<");
}

bool contains_word(int r, const char* word) {
    for (const char* text : bit_descriptions[r]) {
        char lower[64] = "";
        size_t n = 0;
        for (; text[n] != '\0' && n + 1 < sizeof lower; ++n) lower[n] = char(std::tolower(uint8_t(text[n])));
        lower[n] = '\0';
        if (std::strstr(lower, word) != nullptr) return true;
    }
    return false;
}

// A value changed since the chip's last stop: bright yellow on the window's black. In
// monochrome every value is drawn in reverse already, so a changed one is the other way
// round, bright on black.
uint16_t value_attr(int index, uint32_t value) {
    const RegisterWindowState& s = register_window_state;
    if (!s.show_changes || !s.stopped_yet || value == s.value_at_stop[size_t(index)])
        return make_attr(7, 4, 0, ui.mono_mode);
    return ui.mono_mode ? changed_mono_attr : make_attr(0, 6, 8, 0);
}

// A register's value where the window shows it, two lower-case digits a byte, right
// after its mnemonic; read from the chip the moment it is read.
void show_value(int index, uint32_t value) {
    register_window_state.value_read[size_t(index)] = value;
    WindowHandle w = register_window_state.reg_window;
    if (w == nullptr || !wn_is_open(w)) return;
    char text[9] = "";
    int width = register_table[size_t(index)].width;
    for (int k = width - 1; k >= 0; --k)
        std::snprintf(text + 2 * (width - 1 - k), 3, "%02x", unsigned((value >> (8 * k)) & 0xFF));
    const MenuItem& item = register_items[size_t(index)];
    wn_putsa(w, item.row, item.col + 7, text, value_attr(index, value));
}

// The window stands from its first opening on: every register's value goes into it.
void window_opened(WindowHandle w) {
    register_window_state.reg_window = w;
    set_register_read_observer(show_value);
    read_all_registers();
    note_chip_stopped();
}

// F twice reads all registers again; / finds a word in the bit descriptions.
int register_key(uint8_t scan_code, int current) {
    if (scan_code == scan::f) {
        if (message_box("Press 'F' again to\nForce Read All Registers", make_attr(0, 4, 0, 8)) == scan::f)
            read_all_registers();
    }
    if (scan_code == scan::slash) return search_bit_descriptions(current);
    return current;
}

} // namespace

ZINTU_PROGRAM_OWNER(RegisterWindowState, register_window_state);

RegisterWindowState::RegisterWindowState() : search_text("                    ") {
    register_menu.first = 0;
    register_menu.last = register_count - 1;
    register_menu.items = register_items.data();
    register_menu.on_open = window_opened;
    register_menu.on_key = register_key;
}

// Before the window opens no read is observed; its opening reads all and notes them.
void note_chip_stopped() {
    if (register_window_state.reg_window == nullptr) return;
    register_window_state.value_at_stop = register_window_state.value_read;
    register_window_state.stopped_yet = true;
}

int register_window() {
    int attr = make_attr(0, 3, 0, 0);
    for (;;) {
        uint16_t code = pick_menu(page_no_border, 16, 1, 80, 9, attr, attr, &register_window_state.register_menu,
                                  menu_resident);
        if (code == menu_escape) return 99;
        edit_register(code - 1);
    }
}

void edit_register(int index) {
    int normal = make_attr(7, 0, 0, 0);
    int accent = make_attr(7, 4, 0, 0);
    WindowHandle w = wn_open(page_growing, 3, 24, 54, 10, normal, normal);
    if (w == nullptr) return;
    // The longest bit words do not fit the line: they are cut at the frame instead of
    // wrapping onto the next bit's line.
    wn_wrap(w, 0);
    const RegisterDef& r = register_table[size_t(index)];
    print_header(w, r, normal, accent);

    char working[9];
    uint32_t shown = r.width == 1 ? r.last_low_byte : read_register(index);
    std::snprintf(working, sizeof working, "%08lx", static_cast<unsigned long>(shown));
    uint32_t old_value = uint32_t(std::strtoul(working, nullptr, 16));

    EditorLayout layout = editor_layout(r.width);
    char* field = working + 8 - 2 * r.width;  // the register's own digits, at the end
    if (r.width == 1) {
        wn_locate(w, 1, 0);
        print_bit_list(w, index, r.last_low_byte, accent, BitLineBreak::after);
        input_field(w, 9, 1, "Enter New Value-> ", layout.templ, '_', 0x07, field, layout.help);
    } else {
        input_field(w, 2, 1, "Enter New Value-> ", layout.templ, '_', 0x07, field, layout.help);
    }

    if (all_hex_digits(working) && std::strlen(working) == 8) {
        uint32_t new_value = uint32_t(std::strtoul(working, nullptr, 16));
        if (new_value != old_value) {
            write_register(index, new_value);
            read_register(index);
        }
    }
    wn_close(w);
}

int search_bit_descriptions(int current) {
    WindowHandle w = wn_open(page_no_border, 24, 1, 50, 1, make_attr(7, 0, 0, 0), make_attr(7, 6, 0, 0));
    if (w == nullptr) return 0;
    char* search_text = register_window_state.search_text;
    input_field(w, 0, 0, "Enter Search string > ", "tttttttttttttttttttt", ' ', 0x07, search_text,
                "Enter upto 20 chars for Search");
    hide_cursor();

    int n = 0;
    while (n < search_length && search_text[n] != ' ' && search_text[n] != '\0') {
        search_text[n] = char(std::tolower(uint8_t(search_text[n])));
        ++n;
    }
    search_text[n] = '\0';

    if (current > single_byte_register_count - 1) current = 0;
    for (int j = current + 1; j <= current + single_byte_register_count; ++j) {
        int r = j % single_byte_register_count;
        if (contains_word(r, search_text)) {
            wn_close(w);
            return r;
        }
    }
    wn_printf(w, "\nCan't find match for Search String");
    read_key();
    wn_close(w);
    return current;
}

} // namespace zintu
