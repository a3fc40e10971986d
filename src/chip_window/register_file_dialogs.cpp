#include "chip_window/register_file_dialogs.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "chip/chip_access.h"
#include "chip/register_file.h"
#include "chip/register_table.h"
#include "chip_window/register_window.h"
#include "platform/dos.h"
#include "platform/history.h"
#include "platform/keys.h"
#include "screen/window.h"
#include "ui/colors.h"
#include "ui/input_field.h"
#include "ui/message_box.h"

namespace zintu {

namespace {

constexpr int name_field_shown = 12;  // the field's places on the screen; a longer name scrolls in them

// A name as a message box shows it: a long one by its tail, so that it and the lines
// after it stay inside the box.
constexpr size_t name_room = 30;
std::string shown_name(const char* name) {
    size_t length = std::strlen(name);
    return length <= name_room ? std::string(name) : "..." + std::string(name + length - (name_room - 3));
}

void show_file_error(const char* format, const char* name) {
    char text[256];
    std::snprintf(text, sizeof text, format, shown_name(name).c_str());
    message_box(text, make_attr(0, 4, 0, 8));
}

void trim_blanks(char* text) {
    size_t length = std::strlen(text);
    while (length > 0 && text[length - 1] == ' ') text[--length] = '\0';
    size_t lead = 0;
    while (text[lead] == ' ') ++lead;
    std::memmove(text, text + lead, length - lead + 1);
}

// A name that already holds something other than a register dump (a script source, a
// listing) is replaced only when the user says so: Y replaces, any other key keeps it.
bool may_replace(const char* name) {
    if (register_dump_or_nothing(name)) return true;
    char text[160];
    std::snprintf(text, sizeof text, "\nWARNING: file=%s \nis not a register dump file.\nY replaces it, any other key keeps it.",
                  shown_name(name).c_str());
    return message_box(text, make_attr(0, 4, 0, 8)) == scan::y;
}

} // namespace

const char* ask_register_file_name(const char* verb) {
    char* name = register_files.register_file_name;
    WindowHandle w = wn_open(page_growing, 2, 1, 76, 5, make_attr(7, 1, 0, 0), make_attr(7, 0, 0, 0));
    if (w == nullptr) return name;
    wn_sync(w, 1);
    wn_puts(w, 2, 2, "Enter name of Register      file ");
    wn_puts(w, 2, 25, verb);
    static const std::string name_template(size_t(longest_file_name), 't');
    input_field(w, 3, 2, "File Name > ", name_template.c_str(), ' ', 0x71, name, "Enter file name", name_field_shown);
    wn_close(w);
    // The field pads the name with blanks to its end; a file name here has none, before
    // it or after it.
    trim_blanks(name);
    return name;
}

void load_register_file(const char* name) {
    if (!apply_register_file(name)) show_file_error("\nERROR: Can't find file=%s \nPress key to continue", name);
}

// A save that fails leaves the old file as it was, and says so.
void save_register_file(const char* name) {
    if (!may_replace(name)) return;
    switch (write_register_dump(name)) {
    case DumpWrite::written: break;
    case DumpWrite::cannot_open: show_file_error("\nERROR: Can't open file=%s \nPress key to continue", name); break;
    case DumpWrite::not_a_regular_file:
        show_file_error("\nERROR: Can't open file=%s (not a regular file)\nPress key to continue", name);
        break;
    case DumpWrite::cannot_write: show_file_error("\nERROR: Can't write file=%s \nPress key to continue", name); break;
    }
}

// Without a zt00.rst the box says the built-in values were used.
void chip_reset() {
    read_register(reg::CTEST3);
    if (!apply_reset_lines())
        show_file_error("\nERROR: Can't find file=%s \nReset with the built-in values instead.\nPress key to continue",
                        reset_file_name);
    read_register(reg::SSTAT0);
    read_all_registers();
    note_chip_stopped();
    history().start_new();
}

} // namespace zintu
