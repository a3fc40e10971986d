/*
 * Keeps a stack of text windows drawn straight into video memory. Each window stores the cells
 * beneath it, so a cell hidden by other windows is found in the save buffer of the lowest window
 * above it, while a cell nothing hides is on the screen itself. Opening saves that buffer, then
 * draws and pushes; closing and activating move cells between the buffers and the screen. The text
 * output calls first bring their window to the top, since they write to the screen directly.
 * wn_init has to run before the first window so that wn_exit has a screen to restore.
 */
#include "screen/window.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/program_owner.h"
#include "screen/video.h"

namespace zintu {

namespace {

constexpr uint8_t frame_top_left = 201;
constexpr uint8_t frame_top_right = 187;
constexpr uint8_t frame_horizontal = 205;
constexpr uint8_t frame_vertical = 186;
constexpr uint8_t frame_bottom_left = 200;
constexpr uint8_t frame_bottom_right = 188;

// wn_open returns null rather than go past this limit or the next one, which leaves out the frame.
constexpr size_t max_windows = 64;
constexpr int max_inner_size = 255;
constexpr int growing_frames = 5;
constexpr int growing_frame_ms = 12;

struct WindowState {
    std::vector<std::unique_ptr<Window>> stack;  // bottom first, top last
    std::vector<uint8_t> saved_screen;
    CursorPosition saved_cursor;
};
ZINTU_PROGRAM_OWNER(WindowState, windows);

// The character takes the low byte, the attribute the high byte: 'A' (0x41) with attribute 0x70
// packs to 0x7041.
uint16_t pack(uint8_t character, uint8_t attr) { return uint16_t(character | attr << 8); }

uint16_t screen_cell(int r, int c) { return pack(cell_char(r, c), cell_attr(r, c)); }

void set_screen_cell(int r, int c, uint16_t cell) {
    cell_char(r, c) = uint8_t(cell);
    cell_attr(r, c) = uint8_t(cell >> 8);
}

bool on_screen(int r, int c) { return r >= 0 && r < screen_rows && c >= 0 && c < screen_cols; }

int outer_rows(const Window& w) { return w.height + (w.border ? 2 : 0); }
int outer_cols(const Window& w) { return w.width + (w.border ? 2 : 0); }

bool covers(const Window& w, int r, int c) {
    return r >= w.row && r < w.row + outer_rows(w) && c >= w.col && c < w.col + outer_cols(w);
}

// Takes screen coordinates, which must lie inside the outer rectangle, as nothing is checked here.
// For a framed window 54 wide at row 3, column 24, a row holds 56 cells, so (4, 26) is entry 1 *
// 56 + 2 = 58.
uint16_t& under_cell(Window& w, int r, int c) {
    return w.under[size_t((r - w.row) * outer_cols(w) + (c - w.col))];
}

// Clips only at the bottom and right, because wn_open refuses a top left cell that is off screen.
template <typename Visit>
void for_each_screen_cell(const Window& w, Visit visit) {
    int last_row = std::min(w.row + outer_rows(w), screen_rows);
    int last_col = std::min(w.col + outer_cols(w), screen_cols);
    for (int r = w.row; r < last_row; ++r)
        for (int c = w.col; c < last_col; ++c) visit(r, c);
}

// Compares addresses without reading through w, so the handle of a closed window can be looked up
// too; the stack size means not found.
size_t index_of(const Window* w) {
    for (size_t i = 0; i < windows.stack.size(); ++i)
        if (windows.stack[i].get() == w) return i;
    return windows.stack.size();
}

[[noreturn]] void bad_handle(const char* operation) {
    for (int r = 0; r < screen_rows; ++r)
        for (int c = 0; c < screen_cols; ++c) set_screen_cell(r, c, pack(' ', 0x07));
    refresh_screen();
    console().close();
    std::printf("%s called with a bad handle!!\n", operation);
    std::fflush(stdout);
    console().terminate(1);
    std::abort();  // terminate does not come back
}

void check(WindowHandle w, const char* operation) {
    if (!wn_is_open(w)) bad_handle(operation);
}

// The lowest window above position `i` in the stack that covers (r, c), or null.
Window* lowest_cover_above(size_t i, int r, int c) {
    for (size_t j = i + 1; j < windows.stack.size(); ++j)
        if (covers(*windows.stack[j], r, c)) return windows.stack[j].get();
    return nullptr;
}

// Takes the window at position i out of the stack, giving back what it covered to the
// screen or to the save buffer of the window above that now covers it.
std::unique_ptr<Window> unlink(size_t i) {
    Window& w = *windows.stack[i];
    for_each_screen_cell(w, [&](int r, int c) {
        uint16_t beneath = under_cell(w, r, c);
        // The window above was holding w's own cell here. It must now hold what w was hiding, or
        // closing that window later would bring back a piece of w.
        if (Window* above = lowest_cover_above(i, r, c)) under_cell(*above, r, c) = beneath;
        else set_screen_cell(r, c, beneath);
    });
    std::unique_ptr<Window> owned = std::move(windows.stack[i]);
    windows.stack.erase(windows.stack.begin() + long(i));
    return owned;
}

void save_under(Window& w) {
    // The buffer spans the whole outer rectangle so that under_cell's index holds; cells off the
    // screen keep this blank.
    w.under.assign(size_t(outer_rows(w) * outer_cols(w)), pack(' ', 0x07));
    for_each_screen_cell(w, [&](int r, int c) { under_cell(w, r, c) = screen_cell(r, c); });
}

void draw_frame(int top, int left, int rows, int cols, uint8_t border_attr, uint8_t fill_attr) {
    for (int r = top; r < top + rows; ++r) {
        for (int c = left; c < left + cols; ++c) {
            if (!on_screen(r, c)) continue;
            bool first_row = r == top, last_row = r == top + rows - 1;
            bool first_col = c == left, last_col = c == left + cols - 1;
            uint8_t ch = ' ';
            uint8_t attr = border_attr;
            if (first_row) ch = first_col ? frame_top_left : last_col ? frame_top_right : frame_horizontal;
            else if (last_row) ch = first_col ? frame_bottom_left : last_col ? frame_bottom_right : frame_horizontal;
            else if (first_col || last_col) ch = frame_vertical;
            else attr = fill_attr;
            set_screen_cell(r, c, pack(ch, attr));
        }
    }
}

void draw_border(const Window& w) {
    if (w.border) draw_frame(w.row, w.col, outer_rows(w), outer_cols(w), w.border_attr, w.attr);
}

// Draws five frames centred in the final rectangle and puts the saved cells back after each, so
// save_under must have run. For an outer size of 12 by 56 they go from 2 by 9 (12 * 1 / 6 and 56 *
// 1 / 6) to 10 by 46; wn_open draws the full size.
void grow(Window& w) {
    int rows = outer_rows(w), cols = outer_cols(w);
    for (int k = 1; k <= growing_frames; ++k) {
        int h = std::max(2, rows * k / (growing_frames + 1));
        int wd = std::max(2, cols * k / (growing_frames + 1));
        draw_frame(w.row + (rows - h) / 2, w.col + (cols - wd) / 2, h, wd, w.border_attr, w.attr);
        refresh_screen();
        console().pause_ms(growing_frame_ms);
        for_each_screen_cell(w, [&](int r, int c) { set_screen_cell(r, c, under_cell(w, r, c)); });
    }
}

int inner_top(const Window& w) { return w.row + (w.border ? 1 : 0); }
int inner_left(const Window& w) { return w.col + (w.border ? 1 : 0); }

// Drops whatever falls outside the window or the screen, so callers may pass unchecked positions.
void put_inside(Window& w, int r, int c, uint8_t character, uint8_t attr) {
    if (r < 0 || r >= w.height || c < 0 || c >= w.width) return;
    int sr = inner_top(w) + r, sc = inner_left(w) + c;
    if (on_screen(sr, sc)) set_screen_cell(sr, sc, pack(character, attr));
}

void clear_inside(Window& w) {
    for (int r = 0; r < w.height; ++r)
        for (int c = 0; c < w.width; ++c) put_inside(w, r, c, ' ', w.attr);
}

void follow_cursor(const Window& w) {
    if (w.sync) set_cursor(w.page, inner_top(w) + w.cur_row, inner_left(w) + w.cur_col);
}

// Output to a covered window brings it to the top first.
void bring_to_top(WindowHandle w) {
    // back() needs a stack that is not empty, which the callers' check of w guarantees.
    if (windows.stack.back().get() != w) wn_activate(w);
}

// Reads the rows back from the screen, so the window must be on top. Going down from row 1 copies
// each row before it is overwritten.
void scroll_up(Window& w) {
    for (int r = 1; r < w.height; ++r) {
        for (int c = 0; c < w.width; ++c) {
            int sr = inner_top(w) + r, sc = inner_left(w) + c;
            uint16_t cell = on_screen(sr, sc) ? screen_cell(sr, sc) : pack(' ', w.attr);
            put_inside(w, r - 1, c, uint8_t(cell), uint8_t(cell >> 8));
        }
    }
    for (int c = 0; c < w.width; ++c) put_inside(w, w.height - 1, c, ' ', w.attr);
}

void new_line(Window& w) {
    w.cur_col = 0;
    if (++w.cur_row >= w.height) {
        scroll_up(w);
        w.cur_row = w.height - 1;
    }
}

// Cuts the text at the right edge and leaves the window's cursor alone. A negative column uses up
// characters without drawing them: column -2 shows the text from its third character.
void put_text(WindowHandle w, int row, int col, const char* text, uint8_t attr) {
    for (int c = col; *text != '\0' && c < w->width; ++c, ++text) put_inside(*w, row, c, uint8_t(*text), attr);
}

} // namespace

bool wn_is_open(WindowHandle w) { return w != nullptr && index_of(w) < windows.stack.size(); }

WindowHandle wn_open(int page, int row, int col, int width, int height, int attr, int border_attr) {
    if (width < 1 || height < 1 || width > max_inner_size || height > max_inner_size) return nullptr;
    if (!on_screen(row, col) || windows.stack.size() >= max_windows) return nullptr;
    auto w = std::make_unique<Window>();
    bool growing = false;
    // The larger offset is tested first, as 1000 would also pass the test for 800. Page 801 gives
    // a growing framed window on video page 1, page 1000 an unframed one on page 0.
    if (page >= page_no_border) {
        w->page = page - page_no_border;
    } else if (page >= page_growing) {
        w->page = page - page_growing;
        w->border = growing = true;
    } else {
        w->page = page;
        w->border = true;
    }
    w->row = row;
    w->col = col;
    w->width = width;
    w->height = height;
    w->attr = uint8_t(attr);
    w->border_attr = uint8_t(border_attr);
    CursorPosition cursor = get_cursor(w->page);
    w->saved_cursor_row = cursor.row;
    w->saved_cursor_col = cursor.col;
    // Must come before any drawing: grow restores from this buffer, and the frame would otherwise
    // be saved as background.
    save_under(*w);
    if (growing) grow(*w);
    draw_border(*w);
    clear_inside(*w);
    windows.stack.push_back(std::move(w));
    hide_cursor();
    return windows.stack.back().get();
}

void wn_close(WindowHandle w) {
    check(w, "wn_close");
    // The window is freed when this pointer goes out of scope, so w must not be used after the
    // call.
    std::unique_ptr<Window> closed = unlink(index_of(w));
    set_cursor(closed->page, closed->saved_cursor_row, closed->saved_cursor_col);
}

int wn_activate(WindowHandle w) {
    check(w, "wn_activate");
    size_t i = index_of(w);
    if (i + 1 == windows.stack.size()) return 1;
    // Collects the window's own cells, indexed like under, before unlink overwrites the buffers
    // above that hold them.
    std::vector<uint16_t> image(w->under.size());
    bool covered = false;
    for_each_screen_cell(*w, [&](int r, int c) {
        Window* above = lowest_cover_above(i, r, c);
        covered = covered || above != nullptr;
        image[size_t((r - w->row) * outer_cols(*w) + (c - w->col))] = above ? under_cell(*above, r, c) : screen_cell(r, c);
    });
    // If nothing covers the window, only the stack order changes. Otherwise unlink leaves the
    // screen showing the other windows, and save_under must record that before the image is drawn
    // over it.
    std::unique_ptr<Window> owned = covered ? unlink(i) : std::move(windows.stack[i]);
    if (!covered) {
        windows.stack.erase(windows.stack.begin() + long(i));
    } else {
        save_under(*owned);
        for_each_screen_cell(*owned, [&](int r, int c) {
            set_screen_cell(r, c, image[size_t((r - owned->row) * outer_cols(*owned) + (c - owned->col))]);
        });
    }
    windows.stack.push_back(std::move(owned));
    return 1;
}

void wn_puts(WindowHandle w, int row, int col, const char* text) {
    check(w, "wn_puts");
    bring_to_top(w);
    put_text(w, row, col, text, w->attr);
}

void wn_putsa(WindowHandle w, int row, int col, const char* text, int attr) {
    check(w, "wn_putsa");
    bring_to_top(w);
    put_text(w, row, col, text, uint8_t(attr));
}

void wn_putc(WindowHandle w, int row, int col, int character) {
    check(w, "wn_putc");
    bring_to_top(w);
    put_inside(*w, row, col, uint8_t(character), w->attr);
}

void wn_putca(WindowHandle w, int row, int col, int character, int attr) {
    check(w, "wn_putca");
    bring_to_top(w);
    put_inside(*w, row, col, uint8_t(character), uint8_t(attr));
}

void wn_printf(WindowHandle w, const char* format, ...) {
    check(w, "wn_printf");
    bring_to_top(w);
    char text[256];
    va_list args;
    va_start(args, format);
    // Output beyond 255 characters is cut off.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == '\n') {
            new_line(*w);
        } else if (*p == '\r') {
            w->cur_col = 0;
        } else {
            // The wrap waits for the next character, so text that exactly fills a row does not
            // scroll. In a window 10 wide, ten characters leave cur_col at 10 and the eleventh
            // starts a new row, or is skipped when wrap is off.
            if (w->cur_col >= w->width) {
                if (!w->wrap) continue;
                new_line(*w);
            }
            put_inside(*w, w->cur_row, w->cur_col, uint8_t(*p), w->attr);
            ++w->cur_col;
        }
    }
    follow_cursor(*w);
}

void wn_locate(WindowHandle w, int row, int col) {
    check(w, "wn_locate");
    w->cur_row = std::clamp(row, 0, w->height - 1);
    w->cur_col = std::clamp(col, 0, w->width - 1);
    follow_cursor(*w);
}

void wn_clr(WindowHandle w) {
    check(w, "wn_clr");
    bring_to_top(w);
    clear_inside(*w);
    w->cur_row = w->cur_col = 0;
    follow_cursor(*w);
}

void wn_color(WindowHandle w, int attr, int border_attr) {
    check(w, "wn_color");
    w->attr = uint8_t(attr);
    w->border_attr = uint8_t(border_attr);
}

void wn_wrap(WindowHandle w, int flag) {
    check(w, "wn_wrap");
    w->wrap = flag != 0;
}

void wn_sync(WindowHandle w, int flag) {
    check(w, "wn_sync");
    w->sync = flag != 0;
    follow_cursor(*w);
}

void wn_title(WindowHandle w, const char* text) {
    check(w, "wn_title");
    if (!w->border) return;
    bring_to_top(w);
    int cols = outer_cols(*w);
    // Redraws the edge between the corners, so that a shorter title leaves nothing of a longer
    // one.
    for (int c = 1; c < cols - 1; ++c)
        if (on_screen(w->row, w->col + c)) set_screen_cell(w->row, w->col + c, pack(frame_horizontal, w->border_attr));
    int length = std::min(int(std::strlen(text)), w->width);
    // An odd remainder goes to the right: 5 characters in 54 columns have (54 - 5) / 2 = 24 cells
    // before them and 25 after.
    int start = w->col + 1 + (w->width - length) / 2;
    for (int i = 0; i < length; ++i)
        if (on_screen(w->row, start + i)) set_screen_cell(w->row, start + i, pack(uint8_t(text[i]), w->border_attr));
}

int wn_init() {
    windows.saved_screen.assign(video_cells(), video_cells() + screen_bytes);
    windows.saved_cursor = get_cursor(0);
    console().open();
    return 1;
}

void wn_exit() {
    // The windows need not give back their cells, since the saved screen replaces them all.
    windows.stack.clear();
    if (windows.saved_screen.size() == size_t(screen_bytes)) {
        std::memcpy(video_cells(), windows.saved_screen.data(), screen_bytes);
        set_cursor(0, windows.saved_cursor.row, windows.saved_cursor.col);
    }
    refresh_screen();
    console().close();
}

void wn_retrace(int) {}  // only colour adapters older than the EGA need retrace syncing

void wn_helpline(const char* text) {
    int length = int(std::strlen(text));
    if (length < 1 || length > screen_cols) return;
    // When no window can be opened, the function returns without waiting for a key.
    WindowHandle w = wn_open(page_no_border, screen_rows - 1, 0, length, 1, 0x70, 0x70);
    if (w == nullptr) return;
    wn_puts(w, 0, 0, text);
    read_key();
    wn_close(w);
}


} // namespace zintu
