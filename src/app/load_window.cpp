#include "app/load_window.h"

#include <cstring>
#include <string>

#include "chip_window/register_file_dialogs.h"
#include "listing/loader.h"
#include "screen/video.h"
#include "ui/colors.h"
#include "ui/input_field.h"

namespace zintu {

namespace {

constexpr int name_field_places = 12;  // on the screen; a longer name scrolls in them
constexpr int window_width = 76;
constexpr int opening_text_length = 28;  // "Opening Compiled .LIS file: "

// A name cut to `room` characters for showing, its end kept: "..." and the tail.
std::string fitted(const std::string& name, size_t room) {
    if (name.size() <= room) return name;
    return "..." + name.substr(name.size() - (room - 3));
}

// The command-line name as copied for the opening message: up to and with the '.'
// that begins its extension.
std::string copied_name(const std::string& typed) {
    std::string::size_type dot = extension_dot(typed);
    return dot == std::string::npos ? typed : typed.substr(0, dot + 1);
}

// The load box's own words are fixed and ask for nothing: while it waits, the status
// row says that a key is wanted, and is given back after it.
constexpr const char* press_a_key = "Press a key";
void wait_key_said_on_status_row() {
    WindowHandle hint = wn_open(page_no_border, screen_rows - 1, 0, int(std::strlen(press_a_key)), 1, 0x70, 0x70);
    if (hint != nullptr) wn_puts(hint, 0, 0, press_a_key);
    read_key();
    if (hint != nullptr) wn_close(hint);
}

void show_missing_file(WindowHandle window, const std::string& name) {
    size_t room = window_width - std::strlen(missing_file_words) - 1;
    wn_printf(window, "\n%s%s \nPress key to continue", missing_file_words, fitted(name, room).c_str());
    wait_key_said_on_status_row();
}

// Each line of a message on a line of its own; the line limit's leaves the cursor below it.
void show_message(WindowHandle window, const LoadMessage& m) {
    for (const std::string& line : load_message_lines(m, "")) wn_printf(window, "\n%s", line.c_str());
    if (m.kind == LoadMessage::Kind::line_limit) wn_printf(window, "\n");
}

uint16_t show_report(WindowHandle window, const LoadReport& report) {
    for (const LoadMessage& m : report.messages) show_message(window, m);
    if (report.loaded) {
        wn_locate(window, 3, 0);
        for (const std::string& line : load_figure_lines(report)) wn_printf(window, "\n%s", line.c_str());
    }
    wait_key_said_on_status_row();
    return report.loaded ? 1 : 0;
}

} // namespace

uint16_t load_listing(WindowHandle window, const char* name) {
    ListingLoad load;
    return load_listing(window, name, load);
}

uint16_t load_listing(WindowHandle window, const char* name, ListingLoad& load) {
    wn_color(window, make_attr(7, 4, 0, 0), make_attr(7, 0, 0, 0));
    wn_sync(window, 0);
    LoadReport report = load_listing_file(name, load, chip_reset, [window] {
        wn_putsa(window, 4, 32, "Loading File", make_attr(7, 4, 0, 0x80));
        hide_cursor();
    });
    if (!report.found) {
        show_missing_file(window, name);
        return 0;
    }
    wn_puts(window, 4, 32, "            ");
    return show_report(window, report);
}

uint16_t ask_listing_name(const char* argument) {
    uint16_t text_attr = make_attr(7, 1, 0, 0);
    WindowHandle window = wn_open(page_growing, 2, 1, window_width, 5, text_attr, make_attr(7, 0, 0, 0));
    if (window == nullptr) return 0;
    wn_sync(window, 1);
    std::string typed;
    if (argument[0] == '-') {
        typed = argument + 1;
        size_t room = window_width - 2 - opening_text_length;
        wn_locate(window, 2, 2);
        wn_printf(window, "Opening Compiled .LIS file: %s", fitted(copied_name(typed), room).c_str());
    } else {
        static const std::string name_template(size_t(longest_file_name), 't');
        char buffer[longest_file_name + 1] = "";
        wn_puts(window, 2, 2, "Enter name of the Compiled .LIS file ");
        input_field(window, 3, 2, "File Name > ", name_template.c_str(), ' ', text_attr, buffer,
                    "The .LIS file is output from VKM's TORC Script Compiler.", name_field_places);
        typed.assign(buffer, std::strcspn(buffer, " "));
    }
    uint16_t loaded = load_listing(window, listing_file_name(typed).c_str());
    wn_close(window);
    return loaded != 0 ? 1 : 0;
}

} // namespace zintu
