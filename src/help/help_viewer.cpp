/*
 * Runs the help menu and turns request strings into actions. The order matters: "@" allocates the
 * buffers, a base name then loads the index and opens the text, and "%name%" looks a topic up and
 * pages through it; without the buffers the last two return 0. All steps share help_viewer, which
 * keeps the index and the open text file between topics. The paging itself is done by
 * show_help_topic, which also closes the window opened here.
 */
#include "help/help_viewer.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "help/raw_lines.h"
#include "platform/program_files.h"
#include "platform/program_owner.h"
#include "ui/colors.h"
#include "ui/message_box.h"

namespace zintu {

namespace {

struct HelpTopic {
    MenuItem item;
    const char* topic;
};

// help_menu takes menu code c as entry c - 1, so the order of the entries must agree with the
// codes the menu returns.
constexpr HelpTopic help_topics[] = {
    {{0, 5, "_ Getting started", 1, 0x22}, "%started%"},
    {{1, 5, "_ writing Registers", 2, 0x13}, "%registers%"},
    {{2, 5, "_ Configuration", 3, 0x2E}, "%config%"},
    {{3, 5, "_ Memory display", 4, 0x32}, "%mem%"},
    {{4, 5, "_ Loading files", 5, 0x26}, "%file%"},
    {{5, 5, "_ DOS shell", 6, 0x20}, "%dos%"},
    {{6, 5, "_ Break points", 7, 0x30}, "%break%"},
    {{7, 5, "_ code Window", 8, 0x11}, "%code%"},
};
constexpr int help_topic_count = int(sizeof help_topics / sizeof help_topics[0]);

const MenuItem* topic_menu_items() {
    // Built on the first call and kept for the rest of the program, because the menu record holds
    // only a pointer to it. The extra slot is for menu_end.
    static const auto items = [] {
        std::array<MenuItem, help_topic_count + 1> list{};
        for (int i = 0; i < help_topic_count; ++i) list[size_t(i)] = help_topics[i].item;
        list[help_topic_count] = menu_end;
        return list;
    }();
    return items.data();
}

constexpr const char* missing_index_message =
    "Oh Oh\n Couldn't Locate ZT.NDX file in current directory ...\n\nPress any key to Continue.";
constexpr const char* missing_text_message =
    " Sorry... Couldn't locate ZT.HLP file in current directory\n Press any key to continue...";

int allocate_buffers() {
    HelpViewerState& h = help_viewer;
    if (h.help_ready == 1) return 1;
    h.help_index.reset(new (std::nothrow) HelpIndexEntry[help_index_capacity]);
    if (h.help_index == nullptr) return 0;
    h.help_lines.reset(new (std::nothrow) HelpLine[help_line_count]);
    if (h.help_lines == nullptr) return 0;
    // Set only once both buffers exist. After a failure it stays 0, and the next "@" allocates
    // both afresh.
    h.help_ready = 1;
    return 1;
}

// Topic lines start with '%'; the line after one holds its offset. Lines are taken
// whole: the tail of a line longer than a piece is never read as a line of its own. Up
// to 255 topics are kept, with the first 24 characters of each topic line.
void read_index(std::FILE* file) {
    HelpViewerState& h = help_viewer;
    // A new load replaces the old entries instead of adding to them.
    h.index_count = 0;
    char line[help_piece_length + 1];
    bool offset_line_next = false;
    HelpIndexEntry* pending = nullptr;  // the topic whose offset line comes next, if kept
    while (int length = read_raw_piece(file, line, help_piece_length)) {
        if (line[length - 1] != '\n' && length == help_piece_length) skip_rest_of_line(file);
        // Tested before the '%' check, so the line after a topic line is taken as its offset
        // whatever it starts with.
        if (offset_line_next) {
            if (pending != nullptr) pending->offset = parse_help_offset(line);
            offset_line_next = false;
            pending = nullptr;
        } else if (line[0] == '%') {
            offset_line_next = true;
            // For a topic beyond the capacity pending stays null; its offset line is still
            // consumed, but dropped.
            if (h.index_count < help_index_capacity) {
                pending = &h.help_index[size_t(h.index_count++)];
                std::memset(pending->name, 0, sizeof pending->name);
                // At most 24 bytes are copied into the zeroed 25, so the name always ends in a
                // NUL.
                std::memcpy(pending->name, line, std::min(size_t(length), size_t(help_name_size - 1)));
                pending->offset = 0;
            }
        }
    }
}

int load_help_files(const char* base) {
    HelpViewerState& h = help_viewer;
    if (h.help_ready == 0) return 0;
    // The text is taken from the folder the index was found in, so the two always match.
    std::string index_name = find_program_file(std::string(base) + ".ndx");
    FileHandle index = open_for_reading(index_name);
    if (index == nullptr) {
        message_box(missing_index_message, make_attr(7, 4, 0, 8));
        // Nothing has been replaced yet: an index and text loaded earlier stay in use.
        return 0;
    }
    read_index(index.get());
    index.reset();
    h.help_text_file.reset();
    // Without a '/' find_last_of gives npos, and npos + 1 wraps to 0: the folder is empty and the
    // bare file name is opened.
    std::string folder = index_name.substr(0, index_name.find_last_of('/') + 1);
    h.help_text_file = open_for_reading(folder + base + ".hlp");
    // A missing text file shows no box here; show_topic gives the notice when a topic is asked
    // for.
    return h.help_text_file != nullptr ? 1 : 0;
}

const HelpIndexEntry* find_topic(const char* topic) {
    const HelpViewerState& h = help_viewer;
    size_t n = std::strlen(topic);
    for (int i = 0; i < h.index_count; ++i)
        if (std::strncmp(h.help_index[size_t(i)].name, topic, n) == 0) return &h.help_index[size_t(i)];
    return nullptr;
}

// A notice in the page window instead of pages; any key closes it.
void show_notice(const char* text) {
    HelpViewerState& h = help_viewer;
    // Printed through "%s" because the text can hold a topic name, whose '%' signs would otherwise
    // be read as formats.
    wn_printf(h.help_window, "%s", text);
    read_key();
    wn_close(h.help_window);
    h.help_window = nullptr;
    set_cursor(0, h.saved_cursor.row, h.saved_cursor.col);
}

int show_topic(const char* topic) {
    HelpViewerState& h = help_viewer;
    if (h.help_ready == 0) return 0;
    uint16_t attr = make_attr(1, 7, 0, 0);
    CursorPosition cursor = get_cursor(0);  // before the window's opening hides it
    h.help_window = wn_open(0, 0, 0, 78, 23, attr, attr);
    if (h.help_window == nullptr) return 0;
    wn_wrap(h.help_window, 0);
    // Once the window is open, every way out goes through show_notice or show_help_topic; both
    // close it and put this cursor back.
    h.saved_cursor = cursor;
    hide_cursor();
    wn_locate(h.help_window, 0, 0);

    const HelpIndexEntry* entry = find_topic(topic);
    if (entry == nullptr) {
        char text[128];
        // The name is cut at 60 characters: with the 51 around it and the NUL that makes 112 bytes
        // of the 128.
        std::snprintf(text, sizeof text, " Sorry... No info on %.60s\n Press any key to continue...", topic);
        show_notice(text);
        return 0;
    }
    if (h.help_text_file == nullptr) {
        show_notice(missing_text_message);
        return 0;
    }
    show_help_topic(entry->offset);
    return 1;
}

} // namespace

ZINTU_PROGRAM_OWNER(HelpViewerState, help_viewer);

HelpViewerState::HelpViewerState() {
    topics_menu.first = 0;
    topics_menu.last = help_topic_count - 1;
    topics_menu.items = topic_menu_items();
}

int help_request(const char* text) {
    if (text == nullptr || text[0] == '\0') return 0;
    if (text[0] == '@') return allocate_buffers();
    if (text[0] == '%') return show_topic(text);
    return load_help_files(text);
}

void help_menu() {
    // The load's result is not needed: the menu opens either way, and choosing a topic deals with
    // whatever is absent.
    if (help_request("@")) help_request("zt");
    for (;;) {
        uint16_t code = pick_menu(0, 3, 45, 33, 14, make_attr(7, 0, 0, 0), make_attr(1, 7, 0, 0),
                                  &help_viewer.topics_menu, menu_stay_open);
        if (code == menu_escape) return;
        // Other codes are ignored and the menu is shown again.
        if (code >= 1 && code <= help_topic_count) help_request(help_topics[code - 1].topic);
    }
}

} // namespace zintu
