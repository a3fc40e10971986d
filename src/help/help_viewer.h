#pragma once
// The help viewer: a menu of topics, the topic index zt.ndx and the paged text zt.hlp,
// both read from the current directory as raw bytes.
#include <array>
#include <cstdint>
#include <memory>

#include "platform/dos.h"
#include "screen/video.h"
#include "screen/window.h"
#include "ui/pick_menu.h"

namespace zintu {

constexpr int help_index_capacity = 255;
constexpr int help_name_size = 25;       // 24 characters and the NUL
constexpr int help_line_count = 25;
constexpr int help_line_size = 81;
constexpr int help_page_rows = 22;       // text rows; the footer takes row 22
constexpr int help_piece_length = 79;    // a longer line is read in pieces of this many bytes
constexpr int help_history_size = 256;   // page starts remembered for PgUp

struct HelpIndexEntry {
    char name[help_name_size] = {};  // the topic line as read, line end included, cut at 24
    int32_t offset = 0;              // byte offset of the topic's text in the help text
};

using HelpLine = std::array<char, help_line_size>;

struct HelpViewerState {
    std::unique_ptr<HelpIndexEntry[]> help_index;
    int index_count = 0;  // entries read by the last index load
    std::unique_ptr<HelpLine[]> help_lines;
    int help_ready = 0;
    FileHandle help_text_file;  // stays open between visits
    WindowHandle help_window = nullptr;
    bool topic_end_seen = false;
    bool page_break_seen = false;
    CursorPosition saved_cursor;
    MenuRecord topics_menu;
    HelpViewerState();
};

extern HelpViewerState help_viewer;

// The main bar's Help: the topics menu until Esc.
void help_menu();

// "@" allocates the buffers; "%name%" shows that topic; anything else is a base name
// whose ".ndx" index is read and whose ".hlp" text is opened. 1 on success, else 0.
int help_request(const char* text);

// Reads the page at offset into help_lines; returns the number of lines stored and sets
// topic_end_seen or page_break_seen for what ended the page.
int read_help_page(int32_t offset);

// The pager over help_window, from the page at offset until the user leaves it; closes
// help_window and puts the hardware cursor back.
void show_help_topic(int32_t offset);

} // namespace zintu
