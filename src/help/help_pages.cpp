#include <cstdint>
#include <cstring>

#include "help/help_viewer.h"
#include "help/raw_lines.h"
#include "platform/keys.h"

namespace zintu {

namespace {

constexpr int footer_row = 22;
constexpr uint8_t intensity_bit = 0x08;
constexpr const char* footer_more =
    " Esc to quit help, PgUp for previous screen, any other key to continue...";
constexpr const char* footer_last =
    " End of help, PgUp for previous screen, any other key to continue...";

enum class Marker { none, page_break, topic_end };

Marker marker_of(const char* piece) {
    if (std::strncmp(piece, ".cp", 3) == 0) return Marker::page_break;
    if (std::strncmp(piece, "*END*", 5) == 0) return Marker::topic_end;
    return Marker::none;
}

// A marker line is passed whole, so that the next page starts on the line after it even
// when the marker line is longer than a piece.
void take_marker(Marker m, const char* piece, std::FILE* file) {
    if (m == Marker::page_break) help_viewer.page_break_seen = true;
    if (m == Marker::topic_end) help_viewer.topic_end_seen = true;
    size_t length = std::strlen(piece);
    if (length > 0 && piece[length - 1] != '\n') skip_rest_of_line(file);
}

void store_line(HelpLine& line, const char* piece) {
    size_t n = 0;
    for (const char* p = piece; *p != '\0' && n + 1 < line.size(); ++p)
        if (*p != '\r' && *p != '\n') line[n++] = *p;
    line[n] = '\0';
}

// After a full page: a marker line right after it still ends this page; any other line
// starts the next one, which follows as after a page break.
void end_full_page(std::FILE* file) {
    long before = std::ftell(file);
    char piece[help_piece_length + 1];
    if (read_raw_piece(file, piece, help_piece_length) == 0) {
        help_viewer.topic_end_seen = true;
        return;
    }
    Marker m = marker_of(piece);
    if (m != Marker::none) {
        take_marker(m, piece, file);
        return;
    }
    if (before < 0 || std::fseek(file, before, SEEK_SET) != 0) help_viewer.topic_end_seen = true;
    else help_viewer.page_break_seen = true;
}

void draw_footer(WindowHandle w) {
    uint8_t attr = w->attr;
    wn_color(w, attr | intensity_bit, w->border_attr);
    wn_puts(w, footer_row, 0, help_viewer.topic_end_seen ? footer_last : footer_more);
    wn_color(w, attr & ~intensity_bit, w->border_attr);
}

// Page starts of the topic; when full, the oldest is forgotten.
struct PageHistory {
    int32_t offsets[help_history_size];
    int current = 0;

    void push(int32_t offset) {
        if (current + 1 < help_history_size) {
            offsets[++current] = offset;
        } else {
            std::memmove(offsets, offsets + 1, sizeof offsets - sizeof offsets[0]);
            offsets[current] = offset;
        }
    }
};

} // namespace

int read_help_page(int32_t offset) {
    HelpViewerState& h = help_viewer;
    h.topic_end_seen = false;
    h.page_break_seen = false;
    std::FILE* file = h.help_text_file.get();
    // A topic that cannot be reached, or that runs into the end of the file, simply ends.
    if (file == nullptr || h.help_lines == nullptr || offset < 0 || std::fseek(file, offset, SEEK_SET) != 0) {
        h.topic_end_seen = true;
        return 0;
    }
    int stored = 0;
    char piece[help_piece_length + 1];
    for (;;) {
        if (stored == help_page_rows) {
            end_full_page(file);
            break;
        }
        if (read_raw_piece(file, piece, help_piece_length) == 0) {
            h.topic_end_seen = true;
            break;
        }
        Marker m = marker_of(piece);
        if (m != Marker::none) {
            take_marker(m, piece, file);
            break;
        }
        store_line(h.help_lines[size_t(stored++)], piece);
    }
    return stored;
}

void show_help_topic(int32_t offset) {
    HelpViewerState& h = help_viewer;
    WindowHandle w = h.help_window;
    if (w == nullptr) return;
    PageHistory history;
    history.offsets[0] = offset;
    for (;;) {
        int lines = read_help_page(offset);
        for (int i = 0; i < lines; ++i) wn_puts(w, i, 0, h.help_lines[size_t(i)].data());
        draw_footer(w);
        uint8_t scan_code = scan_code_of(read_key());
        if (scan_code == scan::esc) break;
        if (scan_code == scan::pgup || scan_code == scan::up) {
            if (history.current == 0) break;
            offset = history.offsets[--history.current];
            wn_clr(w);
            continue;
        }
        if (h.topic_end_seen) break;
        long next = std::ftell(h.help_text_file.get());
        if (next < 0 || next > INT32_MAX) break;
        offset = int32_t(next);
        history.push(offset);
        if (h.page_break_seen) wn_clr(w);
    }
    wn_close(w);
    h.help_window = nullptr;
    set_cursor(0, h.saved_cursor.row, h.saved_cursor.col);
}

} // namespace zintu
