/*
 * Shows the loaded listing eleven lines at a time and turns keys into cursor moves, chip starts,
 * breakpoints and other windows, redrawing before each command until Esc. Cursor, top line and
 * executed line live in code_window and outlast one opening; the window handles, the address
 * loaded with D and a queued command belong to a Session and end with it. A start blocks until the
 * chip has stopped and yields the top line for the next draw. A slow run is a chain of single
 * steps, each queueing the next through the Session so that the listing is redrawn in between.
 */
#include "debug/code_window.h"

#include <cstdio>
#include <functional>

#include "chip/chip_access.h"
#include "chip/register_file.h"
#include "chip/register_window.h"
#include "debug/breakpoints.h"
#include "debug/going_back.h"
#include "debug/bus_phase.h"
#include "debug/listing_search.h"
#include "debug/run_control.h"
#include "debug/run_targets.h"
#include "debug/run_core.h"
#include "debug/stop_analysis.h"
#include "listing/loaded_listing.h"
#include "listing/loader.h"
#include "memory/memory_window.h"
#include "platform/program_owner.h"
#include "screen/video.h"
#include "screen/window.h"
#include "ui/colors.h"
#include "ui/message_box.h"

namespace zintu {

ZINTU_PROGRAM_OWNER(CodeWindowState, code_window);

// Every load puts the cursor back on line 1 and leaves no line executed.
[[maybe_unused]] static const bool code_window_follows_loads = on_listing_replaced([] {
    code_window.cursor_line = 1;
    code_window.exec_line = 0;
});

namespace {

constexpr uint16_t rows_shown = 11;

// Commands by scan code.
namespace command {
constexpr uint8_t none = 0x00, esc = 0x01, slow_run = 0x11, run = 0x13, sigp_run = 0x19, step = 0x1F,
                  load_dsp = 0x20, slow_run_next = 0x21, go_regs = 0x22, keyed_run = 0x25, loop_run = 0x26,
                  chip_reset = 0x2E, breakpoint = 0x30, memory = 0x32, find = 0x35, home = 0x47, up = 0x48,
                  pgup = 0x49, end = 0x4F, down = 0x50, pgdn = 0x51,
                  run_to_cursor = 0x23, step_over = 0x18, step_back = 0x16, back_to_start = 0x0E;
} // namespace command

// One opening of the window: what does not survive Esc.
struct Session {
    WindowHandle listing_window = nullptr;
    WindowHandle phase_window = nullptr;
    WindowHandle legend_window = nullptr;
    // Holds a usable address only while dsp_loaded is true; a loop run restarts from it.
    uint32_t dsp_load_address = 0;
    bool dsp_loaded = false;  // D has loaded dsp_load_address in this opening
    uint8_t pending = command::none;
};

uint16_t ordinary_attr() { return make_attr(0, 6, 8, 8); }
uint16_t cursor_attr() { return make_attr(7, 6, 0, 0); }
uint16_t report_attr() { return make_attr(0, 2, 0, 8); }
uint16_t error_attr() { return make_attr(0, 4, 0, 8); }

CodeWindowState& cw = code_window;

bool cursor_out_of_view() {
    return cw.cursor_line < cw.top_line || uint32_t(cw.cursor_line) >= uint32_t(cw.top_line) + rows_shown;
}

// An empty listing fails this test for every cursor value, which keeps line_code_address from
// being asked about a line that is not there.
bool cursor_on_a_line() { return cw.cursor_line >= 1 && cw.cursor_line <= listing.line_count; }
bool cursor_line_has_code() { return cursor_on_a_line() && !line_code_address(cw.cursor_line).is_null(); }

void draw_listing(const Session& s) {
    wn_clr(s.listing_window);
    for (uint16_t r = 0; r < rows_shown; ++r) {
        uint32_t n = uint32_t(cw.top_line) + r;
        if (n > listing.line_count) break;
        if (n == 0) continue;
        uint16_t attr = n == cw.cursor_line ? cursor_attr() : ordinary_attr();
        char number[16];
        std::snprintf(number, sizeof number, "%4u   ", unsigned(n));
        wn_putsa(s.listing_window, r, 0, number, attr);
        // The mark covers the three blanks that follow a four-digit number, so it has to be
        // written after the number; the text starts behind it in column 7.
        if (n == cw.exec_line) wn_putsa(s.listing_window, r, 4, " >>", attr);
        wn_putsa(s.listing_window, r, 7, line_text(uint16_t(n)), attr);
    }
}

// ---- the view keys

void move_home() { cw.cursor_line = cw.top_line = 1; }

void move_up() {
    if (cw.cursor_line <= 1) return;
    --cw.cursor_line;
    // Scrolling by one line is enough as long as the cursor was in view before the move.
    if (cursor_out_of_view()) --cw.top_line;
}

void move_down() {
    if (cw.cursor_line >= listing.line_count) return;
    ++cw.cursor_line;
    if (cursor_out_of_view()) ++cw.top_line;
}

void page_up() {
    if (cw.cursor_line <= rows_shown) {
        cw.cursor_line = cw.top_line = 1;
        return;
    }
    cw.cursor_line -= rows_shown;
    cw.top_line = cw.top_line > rows_shown + 1 ? uint16_t(cw.top_line - rows_shown) : 1;
}

void page_down() {
    // The page moves only if the cursor lands before the last line: of 40 lines, cursor 28 goes to
    // 39, while cursor 29 stays where it is.
    if (uint32_t(cw.cursor_line) + rows_shown >= listing.line_count) return;
    cw.cursor_line += rows_shown;
    cw.top_line += rows_shown;
}

// The last line; when that is out of view, the last eleven lines are shown (all of a
// shorter listing from line 1).
void move_end() {
    if (listing.line_count == 0) return;
    cw.cursor_line = listing.line_count;
    if (cursor_out_of_view())
        cw.top_line = listing.line_count > rows_shown - 1 ? uint16_t(listing.line_count - (rows_shown - 1)) : 1;
}

void find_in_listing() {
    if (listing.line_count == 0) return;
    cw.cursor_line = search_listing(cw.cursor_line);
    // A line found inside the view leaves the page as it stands; one outside it becomes the top
    // row.
    if (cursor_out_of_view()) cw.top_line = cw.cursor_line;
}

// ---- the starts

// Every start from this window waits for the stop and shows where the chip stands.
void run_until_stop(RunMode mode, const std::function<void()>& hold = {}) {
    start_chip(mode, hold);
    // The wait is given the present top line and returns the one to show, so a stop can scroll the
    // listing.
    cw.top_line = wait_for_stop(cw.top_line);
}

void slow_run_step(Session& s, bool first) {
    // Only the step made by the W key starts as a plain single step; the queued ones use their own
    // mode. Each step queues just one successor, and only while slow_run_goes_on() agrees, so the
    // chain ends by itself once that answers false.
    run_until_stop(first ? RunMode::single_step : RunMode::next_slow_step);
    pace_slow_run(register_files.poll_speed);
    if (slow_run_goes_on()) s.pending = command::slow_run_next;
}

void keyed_run() {
    run_until_stop(RunMode::keyed_run,
                   [] { message_box("Executing Key'd Run;\nPress any Key to begin interrupt polling", report_attr()); });
}

void sigp_run() {
    run_until_stop(RunMode::sigp_run,
                   [] { message_box("Press any Key to Set SIGP bit in ISTAT regigster", report_attr()); });
}

void load_dsp_at_cursor(Session& s) {
    uint32_t address = dsp_address_of_line(cw.cursor_line);
    // Without an address for the cursor line nothing changes: an earlier D stays in force and its
    // line keeps the executed mark.
    if (address == 0) return;
    cw.exec_line = cw.cursor_line;
    s.dsp_load_address = address;
    s.dsp_loaded = true;
    load_dsp(address);
}

void print_iteration(WindowHandle w) {
    char text[40];
    std::snprintf(text, sizeof text, "\nLoop Iteration = %ld", long(cw.loop_counter));
    wn_printf(w, "%s", text);
}

// Every iteration after the first restarts from the address D loaded, so a loop run
// needs one in this opening of the window (and since the last chip reset): without it
// the restart address would be wherever DSP happens to stand, possibly outside the
// script.
void loop_run(const Session& s) {
    if (!s.dsp_loaded) {
        message_box("ERROR:\nNo DSP load yet: put the cursor on the line\nto loop from and press D first.",
                    error_attr());
        return;
    }
    note_start_key();
    // The counter is also the switch of the loop, with 0 meaning stop. A waiting key sets it to 0
    // before the start, so that iteration still runs and the check after the stop ends the loop. A
    // 0 stored while the stop is awaited ends it in the same way.
    cw.loop_counter = 1;
    WindowHandle w = wn_open(page_no_border, 2, 40, 30, 1, ordinary_attr(), ordinary_attr());
    if (w != nullptr) print_iteration(w);
    while (cw.loop_counter != 0) {
        if (key_waiting()) {
            read_key();
            cw.loop_counter = 0;
        }
        run_until_stop(RunMode::loop_iteration);
        if (cw.loop_counter == 0) break;
        if (w != nullptr) print_iteration(w);
        ++cw.loop_counter;
        reload_dsp_for_next_iteration(s.dsp_load_address);
    }
    if (w != nullptr) wn_close(w);
}

// The reset file puts DSP elsewhere, so a loop run needs a new D afterwards.
void confirm_chip_reset(Session& s) {
    uint8_t key = message_box("If your Sure you want to Reset the Chip\n Press 'C' again", error_attr());
    // The answer is a scan code, compared with the same constant that brought the command here;
    // any other key leaves the chip and the loaded address alone.
    if (key != command::chip_reset) return;
    cw.exec_line = 0;
    s.dsp_loaded = false;
    chip_reset();
}

// ---- the key loop

// Performs one command; false for Esc.
bool perform(Session& s, uint8_t c) {
    switch (c) {
    case command::esc: return false;
    case command::slow_run:
        note_start_key();
        slow_run_step(s, true);
        break;
    // The steps queued after W make no note of a start key; only the key that began the slow run
    // does.
    case command::slow_run_next: slow_run_step(s, false); break;
    case command::run:
        note_start_key();
        run_until_stop(RunMode::full_run);
        break;
    case command::sigp_run:
        note_start_key();
        sigp_run();
        break;
    case command::step:
        note_start_key();
        run_until_stop(RunMode::single_step);
        break;
    case command::run_to_cursor:
        note_start_key();
        cw.top_line = run_to_line(cw.cursor_line, cw.top_line);
        break;
    case command::step_over:
        note_start_key();
        cw.top_line = step_over(cw.top_line);
        break;
    case command::load_dsp: load_dsp_at_cursor(s); break;
    case command::go_regs: register_window(); break;
    case command::keyed_run:
        note_start_key();
        keyed_run();
        break;
    case command::loop_run: loop_run(s); break;
    case command::chip_reset: confirm_chip_reset(s); break;
    case command::breakpoint:
        // The test comes first because toggle_breakpoint, even for a line without code, frees the
        // slots a load made stale and reports a change to the history.
        if (cursor_line_has_code()) toggle_breakpoint(cw.cursor_line);
        break;
    case command::memory:
        // The memory window opens at the line's own code, so a line with a null code address must
        // not get this far.
        if (cursor_line_has_code()) open_memory_window(line_code_address(cw.cursor_line), "CODE MEM");
        break;
    case command::find: find_in_listing(); break;
    case command::step_back: cw.top_line = step_back_one_instruction(cw.top_line); break;
    case command::back_to_start: cw.top_line = back_to_last_start(cw.top_line); break;
    case command::home: move_home(); break;
    case command::up: move_up(); break;
    case command::pgup: page_up(); break;
    case command::end: move_end(); break;
    case command::down: move_down(); break;
    case command::pgdn: page_down(); break;
    default: break;
    }
    return true;
}

void key_loop(Session& s) {
    if (cw.top_line > cw.cursor_line) cw.top_line = cw.cursor_line;
    // A window first opened before any listing leaves 0 behind; line 0 is no line.
    if (cw.top_line == 0) cw.top_line = 1;
    for (;;) {
        draw_listing(s);
        if (s.phase_window != nullptr) show_bus_phase(s.phase_window);
        uint8_t c = s.pending;
        if (c == command::slow_run_next) refresh_screen();  // each step of the slow run is seen
        else c = scan_code_of(read_key());
        // Cleared before the command is performed, since slow_run_step sets it again when the run
        // is to go on; clearing it afterwards would end each slow run at its first step.
        s.pending = command::none;
        if (!perform(s, c)) return;
    }
}

} // namespace

void open_code_window() {
    // A new Session has no address loaded, so a loop run needs D again after the window was
    // closed.
    Session s;
    s.listing_window = wn_open(page_growing, 2, 0, 78, 11, ordinary_attr(), make_attr(0, 0, 8, 0));
    s.phase_window = wn_open(page_no_border, 14, 2, 20, 1, make_attr(3, 0, 0, 8), make_attr(3, 0, 0, 8));
    uint16_t legend_attr = make_attr(7, 1, 0, 0);
    s.legend_window = wn_open(page_no_border, 15, 2, 76, 1, legend_attr, legend_attr);
    if (s.legend_window != nullptr)
        wn_puts(s.legend_window, 0, 1, "D=DSP_LOAD R=RUN S=STEP W=SLOW C=CHIP_RST M=MEM B=Break G=Go_Regs /=FIND");
    // Only the listing window is indispensable. The other two may fail to open, and their handles
    // are tested for null wherever they are used.
    if (s.listing_window == nullptr) {
        if (s.legend_window != nullptr) wn_close(s.legend_window);
        if (s.phase_window != nullptr) wn_close(s.phase_window);
        return;
    }
    // A listing line longer than the window is cut at the frame; wrapped, it would run into the
    // row of the next line.
    wn_wrap(s.listing_window, 0);
    hide_cursor();
    wn_locate(s.listing_window, 0, 0);
    key_loop(s);
    wn_close(s.listing_window);
    if (s.legend_window != nullptr) wn_close(s.legend_window);
    if (s.phase_window != nullptr) wn_close(s.phase_window);
}

} // namespace zintu
