/*
 * Opens a popup, writes its text run by run, blocks for one key and closes it again, all within
 * one call.
 */
#include "ui/message_box.h"

#include "screen/video.h"
#include "screen/window.h"

namespace zintu {

namespace {

void print_run(WindowHandle w, const BoxRun& run, int box_attr) {
    wn_color(w, run.attr == box_text_attr ? box_attr : run.attr, box_attr);
    wn_printf(w, "%s", run.text.c_str());
}

} // namespace

uint8_t message_box(const char* text, int attr, const std::vector<BoxLine>& lines) {
    WindowHandle w = wn_open(page_growing, 3, 24, 54, 10, attr, attr);
    if (w == nullptr) return 0;
    wn_wrap(w, 0);
    hide_cursor();
    wn_locate(w, 0, 0);
    // Printing through "%s" keeps percent signs in the text from being read as formats.
    wn_printf(w, "%s", text);
    for (const BoxLine& line : lines) {
        // An empty line has no front() to read, so its break takes the box's attribute.
        print_run(w, BoxRun{"\n", line.empty() ? box_text_attr : line.front().attr}, attr);
        for (const BoxRun& run : line) print_run(w, run, attr);
    }
    wn_color(w, attr, attr);
    uint8_t scan_code = scan_code_of(read_key());
    wn_close(w);
    return scan_code;
}

} // namespace zintu
