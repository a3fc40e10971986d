#include "debug/code_window.h"

#include <cstdio>
#include <functional>
#include <string>

#include "chip/chip_access.h"
#include "chip/register_file.h"
#include "chip_window/register_file_dialogs.h"
#include "chip_window/register_window.h"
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
#include "platform/keys.h"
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

bool line_out_of_view(uint16_t line, uint16_t top) {
    return line < top || uint32_t(line) >= uint32_t(top) + code_window_rows;
}

uint16_t top_line_showing(uint16_t line, uint16_t top) { return line_out_of_view(line, top) ? line : top; }

namespace {

constexpr uint16_t rows_shown = code_window_rows;

// Where the window's parts stand on the screen.
struct Place {
    int row, column, width, height;
};
constexpr Place listing_place{2, 0, 78, rows_shown};
constexpr Place phase_place{14, 2, 20, 1};    // on the listing's bottom border
constexpr Place legend_place{15, 2, 76, 1};
constexpr Place loop_place{2, 40, 30, 1};     // on the listing's top border

WindowHandle open_at(int page, const Place& p, uint16_t attr, uint16_t border) {
    return wn_open(page, p.row, p.column, p.width, p.height, attr, border);
}

// One opening of the window: what does not survive Esc.
struct Session {
    WindowHandle listing_window = nullptr;
    WindowHandle phase_window = nullptr;
    WindowHandle legend_window = nullptr;
    uint32_t dsp_load_address = 0;
    bool dsp_loaded = false;  // D has loaded dsp_load_address in this opening
    bool slow_run_next = false;  // the slow run goes on: the next pass steps without a key
    bool leave = false;          // Esc
};

uint16_t ordinary_attr() { return make_attr(0, 6, 8, 8); }
uint16_t cursor_attr() { return make_attr(7, 6, 0, 0); }

CodeWindowState& cw = code_window;

bool cursor_out_of_view() { return line_out_of_view(cw.cursor_line, cw.top_line); }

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
StopReport run_until_stop(RunMode mode, const std::function<void()>& hold = {}) {
    start_chip(mode, hold);
    StopReport stop;
    cw.top_line = wait_for_stop(cw.top_line, OneTimeStopShown::as_cursor_reached, &stop);
    return stop;
}

void slow_run_step(Session& s, RunMode mode) {
    StopReport stop = run_until_stop(mode);
    pace_slow_run(register_files.poll_speed);
    s.slow_run_next = slow_run_goes_on(stop);
}

void keyed_run() {
    run_until_stop(RunMode::keyed_run,
                   [] { message_box("Executing Key'd Run;\nPress any Key to begin interrupt polling", report_colour()); });
}

void sigp_run() {
    run_until_stop(RunMode::sigp_run,
                   [] { message_box("Press any Key to Set SIGP bit in ISTAT regigster", report_colour()); });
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
void loop_run(Session& s) {
    if (!s.dsp_loaded) {
        message_box("ERROR:\nNo DSP load yet: put the cursor on the line\nto loop from and press D first.",
                    error_colour());
        return;
    }
    note_start_key();
    cw.loop_counter = 1;
    WindowHandle w = open_at(page_no_border, loop_place, ordinary_attr(), ordinary_attr());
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
    uint8_t key = message_box("If your Sure you want to Reset the Chip\n Press 'C' again", error_colour());
    if (key != scan::c) return;
    cw.exec_line = 0;
    s.dsp_loaded = false;
    chip_reset();
}

// ---- the key table

// What a key is to the history: a start key marks where Backspace returns to before
// its handler runs; L marks it itself, once it knows it starts.
enum class Start : uint8_t { none, key, by_handler };

struct CommandKey {
    uint8_t scan;
    const char* legend;  // its word in the legend line, nullptr when it has none
    Start start;
    void (*handler)(Session&);
};

// The legend shows the keys that have a word, in this order.
constexpr CommandKey command_keys[] = {
    {scan::d, "D=DSP_LOAD", Start::none, load_dsp_at_cursor},
    {scan::r, "R=RUN", Start::key, [](Session&) { run_until_stop(RunMode::full_run); }},
    {scan::s, "S=STEP", Start::key, [](Session&) { run_until_stop(RunMode::single_step); }},
    {scan::w, "W=SLOW", Start::key, [](Session& s) { slow_run_step(s, RunMode::single_step); }},
    {scan::c, "C=CHIP_RST", Start::none, confirm_chip_reset},
    {scan::m, "M=MEM", Start::none,
     [](Session&) {
         if (cursor_line_has_code()) open_memory_window(line_code_address(cw.cursor_line), "CODE MEM");
     }},
    {scan::b, "B=Break", Start::none,
     [](Session&) {
         if (cursor_line_has_code()) toggle_breakpoint(cw.cursor_line);
     }},
    {scan::g, "G=Go_Regs", Start::none, [](Session&) { register_window(); }},
    {scan::slash, "/=FIND", Start::none, [](Session&) { find_in_listing(); }},
    {scan::esc, nullptr, Start::none, [](Session& s) { s.leave = true; }},
    // The slow run's next step, typed: a start of its own, as W is (the steps the slow
    // run goes on with by itself are not).
    {scan::f, nullptr, Start::key, [](Session& s) { slow_run_step(s, RunMode::next_slow_step); }},
    {scan::p, nullptr, Start::key, [](Session&) { sigp_run(); }},
    {scan::k, nullptr, Start::key, [](Session&) { keyed_run(); }},
    {scan::l, nullptr, Start::by_handler, loop_run},
    {scan::h, nullptr, Start::key, [](Session&) { cw.top_line = run_to_line(cw.cursor_line, cw.top_line); }},
    {scan::o, nullptr, Start::key, [](Session&) { cw.top_line = step_over(cw.top_line); }},
    {scan::u, nullptr, Start::none, [](Session&) { cw.top_line = step_back_one_instruction(cw.top_line); }},
    {scan::backspace, nullptr, Start::none, [](Session&) { cw.top_line = back_to_last_start(cw.top_line); }},
    {scan::t, nullptr, Start::none, [](Session&) { cw.top_line = back_to_last_stop(cw.top_line); }},
    {scan::home, nullptr, Start::none, [](Session&) { move_home(); }},
    {scan::up, nullptr, Start::none, [](Session&) { move_up(); }},
    {scan::pgup, nullptr, Start::none, [](Session&) { page_up(); }},
    {scan::end, nullptr, Start::none, [](Session&) { move_end(); }},
    {scan::down, nullptr, Start::none, [](Session&) { move_down(); }},
    {scan::pgdn, nullptr, Start::none, [](Session&) { page_down(); }},
};

const CommandKey* command_of(uint8_t scan_code) {
    for (const CommandKey& k : command_keys)
        if (k.scan == scan_code) return &k;
    return nullptr;  // unlisted keys are ignored
}

std::string legend_text() {
    std::string text;
    for (const CommandKey& k : command_keys) {
        if (k.legend == nullptr) continue;
        if (!text.empty()) text += ' ';
        text += k.legend;
    }
    return text;
}

void perform(Session& s, const CommandKey& k) {
    if (k.start == Start::key) note_start_key();
    k.handler(s);
}

// ---- the key loop

void key_loop(Session& s) {
    if (cw.top_line > cw.cursor_line) cw.top_line = cw.cursor_line;
    // A window first opened before any listing leaves 0 behind; line 0 is no line.
    if (cw.top_line == 0) cw.top_line = 1;
    while (!s.leave) {
        draw_listing(s);
        if (s.phase_window != nullptr) show_bus_phase(s.phase_window);
        if (s.slow_run_next) {
            refresh_screen();  // each step of the slow run is seen
            slow_run_step(s, RunMode::next_slow_step);
        } else if (const CommandKey* k = command_of(scan_code_of(read_key()))) {
            perform(s, *k);
        }
    }
}

void close_all(const Session& s) {
    if (s.listing_window != nullptr) wn_close(s.listing_window);
    if (s.legend_window != nullptr) wn_close(s.legend_window);
    if (s.phase_window != nullptr) wn_close(s.phase_window);
}

} // namespace

void open_code_window() {
    Session s;
    s.listing_window = open_at(page_growing, listing_place, ordinary_attr(), make_attr(0, 0, 8, 0));
    uint16_t phase_attr = make_attr(3, 0, 0, 8), legend_attr = make_attr(7, 1, 0, 0);
    s.phase_window = open_at(page_no_border, phase_place, phase_attr, phase_attr);
    s.legend_window = open_at(page_no_border, legend_place, legend_attr, legend_attr);
    if (s.legend_window != nullptr) wn_puts(s.legend_window, 0, 1, legend_text().c_str());
    if (s.listing_window != nullptr) {
        wn_wrap(s.listing_window, 0);
        hide_cursor();
        wn_locate(s.listing_window, 0, 0);
        key_loop(s);
    }
    close_all(s);
}

} // namespace zintu
