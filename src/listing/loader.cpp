#include "listing/loader.h"

#include <cstring>
#include <vector>

#include "chip_window/register_file_dialogs.h"
#include "listing/definitions.h"
#include "listing/image.h"
#include "listing/instruction.h"
#include "listing/line_layout.h"
#include "listing/listing_reader.h"
#include "listing/symbol_scan.h"
#include "platform/little_endian.h"
#include "screen/video.h"
#include "ui/colors.h"
#include "ui/input_field.h"

namespace zintu {

namespace {

constexpr int name_field_places = 12;  // on the screen; a longer name scrolls in them
constexpr int window_width = 76;
constexpr int opening_text_length = 28;  // "Opening Compiled .LIS file: "
constexpr const char* end_of_scripts_text = "END OF SCRIPTS";
constexpr int end_of_scripts_bytes = 9;  // the 8 of the instruction and one more
constexpr int table_entries = int(table_area_size / table_entry_size);

// A name cut to `room` characters for showing, its end kept: "..." and the tail.
std::string fitted(const std::string& name, size_t room) {
    if (name.size() <= room) return name;
    return "..." + name.substr(name.size() - (room - 3));
}

// Where the extension of the last path component begins (its last '.'), or npos.
std::string::size_type extension_dot(const std::string& name) {
    std::string::size_type slash = name.find_last_of('/');
    std::string::size_type dot = name.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string::npos;
    return dot;
}

// The command-line name as copied for the opening message: up to and with the '.'
// that begins its extension.
std::string copied_name(const std::string& typed) {
    std::string::size_type dot = extension_dot(typed);
    return dot == std::string::npos ? typed : typed.substr(0, dot + 1);
}

std::vector<ListingReplacedListener>& replaced_listeners() {
    static std::vector<ListingReplacedListener> listeners;
    return listeners;
}

void reset_load_state(ListingLoad& load) {
    for (ListingReplacedListener listener : replaced_listeners()) listener();
    listing.no_breakpoints_yet = 1;
    listing.line_count = 0;
    listing.start_line = 0;
    listing.emit_ptr = FarPtr{script_image_segment, 0};
    listing.line_text[0] = FarPtr{script_image_segment, text_pool_top};
    listing.text_bytes = 0;
    listing_symbols = SymbolState{};
    load = ListingLoad{};
    attach_memory(load);
}

// The decimal number that begins the line, after blanks and tabs, is n.
bool numbered(const RawLine& line, uint16_t n) {
    const char* p = skip_blanks_and_tabs(line.chars);
    if (*p < '0' || *p > '9') return false;
    uint32_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        if (value <= max_listing_lines) value = value * 10 + uint32_t(*p - '0');  // larger stays larger
    return value == n;
}

// A line that continues a brace list reads as a definition from column 31, with its
// column 32 taken as '='; a short line is first filled out with blanks.
uint32_t continue_brace_list(ListingLoad& load, char* chars, RawLine& line) {
    if (line.length <= brace_equals_column) {
        std::memset(chars + line.length, ' ', size_t(brace_equals_column - line.length));
        chars[brace_equals_column + 1] = '\0';
        line.length = brace_equals_column + 1;
    }
    chars[brace_equals_column] = '=';
    load.current_line = line;
    return parse_definition(load, chars + brace_equals_column - 1, listing.line_count);
}

// The steps of one listing line, in order; each stops when the load has ended.
void handle_line(ListingLoad& load, char* chars, int length) {
    RawLine line{chars, length};
    int from = text_column(line);
    uint32_t text_length = line.length - 1 > from ? uint32_t(line.length - 1 - from) : 0;

    FarPtr stored;
    if (!store_text(load, line.from(from), text_length, stored)) {
        end_load(load, LoadEnd::memory_limit);
        return;
    }
    uint16_t n = ++listing.line_count;
    listing.line_text[n] = stored;
    listing.text_bytes += text_length + 1;
    listing.line_code_addr[n] = FarPtr{};

    if (n == line_limit_line) return end_load(load, LoadEnd::line_limit);
    if (!numbered(line, n)) return end_load(load, LoadEnd::unexpected_number);
    load.current_line = line;

    if (load.brace_open) load.definition_value += continue_brace_list(load, chars, line);
    else if (load.table_open) table_entry_start(load);
    if (load_ended(load)) return;

    // Only an E or a T can begin a keyword: most lines need no closer look.
    const char* keyword_text = skip_blanks_and_tabs(line.from(keyword_column));
    char initial = char(*keyword_text & ~0x20);
    if (initial == 'E') {
        if (const char* after = after_extern_keyword(keyword_text)) {
            load.definition_value = parse_definition(load, after, n);
            if (load_ended(load)) return;
        }
    }

    if (!line.blank(address_column)) {
        if (!line.blank(word1_column)) build_instruction(load, line.from(word1_column), n);
        else load.definition_value = parse_definition(load, line.from(keyword_column), n);
        if (load_ended(load)) return;
    }

    if (load.table_open && !load.brace_open) {
        table_entry_end(load, line);
        if (load_ended(load)) return;
    }
    if (initial == 'T' && after_keyword(keyword_text, "TABLE") != nullptr) table_start(load, n);

    if (listing.emit_ptr.offset > listing.line_text[n].offset) end_load(load, LoadEnd::memory_limit);
}

void read_listing(ListingLoad& load, ListingReader& reader) {
    char chars[listing_line_buffer];
    int length = 0;
    while (!load_ended(load)) {
        if (!reader.next_line(chars, length) || chars[0] == '-') {
            end_load(load, LoadEnd::end_of_listing);
            break;
        }
        handle_line(load, chars, length);
    }
    load.current_line = RawLine{"", 0};
    collect_symbols(load);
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

uint16_t fail(WindowHandle window, const char* text) {
    wn_printf(window, "\nError...\n%s\nFile load could not complete", text);
    wait_key_said_on_status_row();
    return 0;
}

uint16_t report(ListingLoad& load, WindowHandle window) {
    switch (load.load_end) {
    case LoadEnd::memory_limit: return fail(window, "Zintu 64k limit on .LIS file was exceeded");
    case LoadEnd::line_limit:
        wn_printf(window, "\nError...\nZintu Currently has a %d line limit for .LIS files\n", max_listing_lines);
        wait_key_said_on_status_row();
        return 0;
    case LoadEnd::table_limit: {
        char text[80];
        std::snprintf(text, sizeof text, "Zintu %d entry limit on TABLE data was exceeded", table_entries);
        return fail(window, text);
    }
    case LoadEnd::bad_instruction: {
        char text[80];
        std::snprintf(text, sizeof text, "Line %u: an instruction word is not 8 hex digits", load.failed_line);
        return fail(window, text);
    }
    default: break;
    }
    if (load.load_end == LoadEnd::unexpected_number && listing.line_count == 1)
        wn_printf(window, "\nSorry Charlie ...\nThis is not a VKM TORC format .LIS file");
    append_end_of_scripts(load, uint16_t(listing.line_count + 1));
    if (load.load_end == LoadEnd::memory_limit) return fail(window, "Zintu 64k limit on .LIS file was exceeded");
    wn_locate(window, 3, 0);
    wn_printf(window, "\n64K mem was avail, script uses %4.1fK",
              double(listing.text_bytes + listing.emit_ptr.offset) / 1000.0);
    FarPtr start = listing.line_code_addr[listing.start_line];
    wn_printf(window, "\ncode starts at SEG=%04x OFF=%04x", start.segment, start.offset);
    wait_key_said_on_status_row();
    return 1;
}

} // namespace

std::string listing_file_name(const std::string& typed) {
    std::string::size_type dot = extension_dot(typed);
    return (dot == std::string::npos ? typed : typed.substr(0, dot)) + ".LIS";
}

void append_end_of_scripts(ListingLoad& load, uint16_t n) {
    // Its text below the lowest one, then nine bytes of code: the instruction and one
    // byte more, unaligned. Whatever does not fit fails the load.
    uint32_t length = uint32_t(std::strlen(end_of_scripts_text));
    FarPtr stored;
    if (uint32_t(n) >= max_listing_lines ||
        uint32_t(listing.emit_ptr.offset) + end_of_scripts_bytes + length + 1 > lowest_text_offset() ||
        !store_text(load, end_of_scripts_text, length, stored)) {
        load.load_end = LoadEnd::memory_limit;
        return;
    }
    listing.line_count = n;
    listing.line_text[n] = stored;
    listing.line_code_addr[n] = listing.emit_ptr;
    uint8_t bytes[8];
    put_le32(bytes, stop_instruction[0]);
    put_le32(bytes + 4, stop_instruction[1]);
    emit_bytes(load, bytes, sizeof bytes);
    listing.emit_ptr.offset = uint16_t(listing.emit_ptr.offset + 1);
}

uint16_t load_listing(WindowHandle window, const char* name) {
    ListingLoad load;
    return load_listing(window, name, load);
}

uint16_t load_listing(WindowHandle window, const char* name, ListingLoad& load) {
    wn_color(window, make_attr(7, 4, 0, 0), make_attr(7, 0, 0, 0));
    wn_sync(window, 0);
    ListingReader reader(name);
    if (!reader.is_open()) {
        size_t room = window_width - std::strlen("ERROR: Can't find file=") - 1;
        wn_printf(window, "\nERROR: Can't find file=%s \nPress key to continue", fitted(name, room).c_str());
        wait_key_said_on_status_row();
        return 0;
    }
    wn_putsa(window, 4, 32, "Loading File", make_attr(7, 4, 0, 0x80));
    hide_cursor();
    reset_load_state(load);
    read_listing(load, reader);
    chip_reset();
    reader.close();
    wn_puts(window, 4, 32, "            ");
    return report(load, window);
}

bool on_listing_replaced(ListingReplacedListener listener) {
    replaced_listeners().push_back(listener);
    return true;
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
