/*
 * Shows a page of memory and runs a key loop over it: mark the selected byte, wait for a key, take
 * the mark away, act. A MemoryView carries the position through the drawing and key functions for
 * one opening, while memory_window keeps the typed address between openings. Offsets are 16-bit
 * and wrap, so no key leaves the segment. Keys that can change many bytes redraw the page; a poke
 * redraws only its own byte.
 */
#include "memory/memory_window.h"

#include <cstdio>
#include <optional>

#include "memory/hex_scan.h"
#include "memory/memory_fill.h"
#include "memory/watch_dialog.h"
#include "platform/hardware.h"
#include "platform/keys.h"
#include "platform/program_owner.h"
#include "screen/video.h"
#include "screen/window.h"
#include "ui/colors.h"
#include "ui/input_field.h"
#include "ui/message_box.h"
#include "ui/ui_state.h"

namespace zintu {

ZINTU_PROGRAM_OWNER(MemoryWindowState, memory_window);

namespace {

constexpr int rows_shown = 8;
constexpr int bytes_per_row = 16;
constexpr uint16_t page_bytes = rows_shown * bytes_per_row;
// Both address forms in draw_row take 10 characters and one more blank follows, which puts the
// first digit in column 11. Sixteen bytes of three cells each then end at 11 + 48 = 59, where
// char_col begins. A change to the address format has to move both columns.
constexpr int hex_col = 11;        // first digit of byte 0
constexpr int char_col = 59;       // character of byte 0
constexpr int separator_byte = 8;  // its marker cell holds the '-' between the halves
constexpr uint8_t marker_attr = 7;
constexpr uint8_t field_attr = 7;

constexpr uint8_t scan_f = 0x21;
constexpr uint8_t scan_w = 0x11;
constexpr uint8_t scan_o = 0x18;

// A constant initial value is in place before any global's constructor code runs, so a question
// installed during start-up is not overwritten later.
ByteQuestion who_wrote = nullptr;

// One opening of the window: segment S is fixed, P pages and scrolls inside it.
struct MemoryView {
    WindowHandle w = nullptr;
    uint16_t segment = 0;
    uint16_t page = 0;
    int row = 0;
    int column = 0;
    const char* title = "";

    // Wraps at the segment's end: with page 0xFFF8, row 1 begins at 0x0008.
    uint16_t row_offset(int r) const { return uint16_t(page + r * bytes_per_row); }
    uint16_t selected_offset() const { return uint16_t(row_offset(row) + column); }
    // The cell just before the byte's digits: column 8 has its marker at 34 and its digits at 35.
    int marker_col() const { return 3 * column + 10; }
    int digits_col() const { return hex_col + 3 * column; }
};

uint16_t window_attr() { return make_attr(1, 7, 0, 0); }

char shown_char(uint8_t b) { return b >= 0x20 && b <= 0x7F ? char(b) : '.'; }

void draw_row(const MemoryView& m, int r) {
    uint16_t offset = m.row_offset(r);
    // The line break leads every row but the first, so none follows the last row.
    const char* lead = r == 0 ? "" : "\n";
    char address[24];
    if (ui.linear_addresses)
        std::snprintf(address, sizeof address, "%s%08lX: ", lead, static_cast<unsigned long>(FarPtr{m.segment, offset}.physical()));
    else
        std::snprintf(address, sizeof address, "%s%04x:%04x ", lead, m.segment, offset);
    wn_printf(m.w, "%s ", address);

    char hex[bytes_per_row * 3 + 1];
    char chars[bytes_per_row + 1];
    for (int k = 0; k < bytes_per_row; ++k) {
        uint8_t b = mem_read_byte(m.segment, uint16_t(offset + k));
        // Each call writes three characters and a terminator, which the next byte's digits
        // overwrite; the last terminator takes the extra place at index 48.
        std::snprintf(hex + 3 * k, 4, "%02x%c", b, k == separator_byte - 1 ? '-' : ' ');
        chars[k] = shown_char(b);
    }
    chars[bytes_per_row] = '\0';
    wn_printf(m.w, "%s%s", hex, chars);
}

void draw_page(const MemoryView& m) {
    wn_locate(m.w, 0, 0);
    for (int r = 0; r < rows_shown; ++r) draw_row(m, r);
}

void show_marker(const MemoryView& m) {
    wn_putca(m.w, m.row, m.marker_col(), '>', marker_attr);
    char title[128];
    uint32_t linear = FarPtr{m.segment, m.selected_offset()}.physical();
    std::snprintf(title, sizeof title, " %s Converted Address = %08lx ", m.title, static_cast<unsigned long>(linear));
    wn_title(m.w, title);
}

// The marker cell is the blank before the byte's digits, or the '-' before byte 8.
void hide_marker(const MemoryView& m) {
    wn_putc(m.w, m.row, m.marker_col(), m.column == separator_byte ? '-' : ' ');
}

// Shows what memory holds at the selected byte now.
void show_selected_byte(const MemoryView& m) {
    uint8_t b = mem_read_byte(m.segment, m.selected_offset());
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02x", b);
    wn_puts(m.w, m.row, m.digits_col(), digits);
    wn_putc(m.w, m.row, char_col + m.column, shown_char(b));
}

// A text without a hexadecimal number writes nothing; the byte is shown as it is.
void poke(const MemoryView& m) {
    uint16_t a = m.selected_offset();
    char text[3];
    std::snprintf(text, sizeof text, "%02X", mem_read_byte(m.segment, a));
    int ended = input_field(m.w, m.row, m.digits_col(), "", "tt", '_', field_attr, text, "Enter Hex Value to poke");
    size_t pos = 0;
    // A sign counts towards the two characters, so "-1" gives 0xFFFFFFFF and pokes 0xFF. A result
    // of 0 from the field skips the scan and leaves memory alone.
    std::optional<uint32_t> value = ended != 0 ? scan_hex(text, &pos, 2) : std::nullopt;
    if (value) mem_write_byte(m.segment, a, uint8_t(*value));
    show_selected_byte(m);
}

// Stays in the row: byte 15 is followed by byte 0 of the same row.
void move_right(MemoryView& m) { m.column = (m.column + 1) % bytes_per_row; }

// Acts on one key; false when the window is to close.
bool act_on_key(MemoryView& m, uint8_t scan_code) {
    switch (scan_code) {
    case scan::esc: return false;
    case scan::pgdn:
    case scan::space:
        // Wraps like every other move of the page: 0xFFC0 goes on to 0x0040.
        m.page = uint16_t(m.page + page_bytes);
        draw_page(m);
        break;
    case scan::pgup:
        m.page = uint16_t(m.page - page_bytes);
        draw_page(m);
        break;
    case scan::up:
        // At the top edge the marker stays in row 0 and the page slides back by one row instead;
        // down does the same at the bottom edge.
        if (--m.row < 0) {
            m.row = 0;
            m.page = uint16_t(m.page - bytes_per_row);
            draw_page(m);
        }
        break;
    case scan::down:
        if (++m.row >= rows_shown) {
            m.row = rows_shown - 1;
            m.page = uint16_t(m.page + bytes_per_row);
            draw_page(m);
        }
        break;
    // Adding 15 rather than subtracting 1 keeps the remainder from going negative: column 0 goes
    // to 15.
    case scan::left: m.column = (m.column + bytes_per_row - 1) % bytes_per_row; break;
    case scan::right: move_right(m); break;
    case scan::enter:
        poke(m);
        move_right(m);
        break;
    case scan_f:
        fill_memory(m.segment, m.selected_offset());
        draw_page(m);
        break;
    case scan_w: watch_marked_byte(m.segment, m.selected_offset()); break;
    case scan_o:
        if (who_wrote == nullptr) break;
        who_wrote(FarPtr{m.segment, m.selected_offset()}.physical());
        draw_page(m);
        break;
    default: break;
    }
    return true;
}

} // namespace

bool install_who_wrote(ByteQuestion question) {
    who_wrote = question;
    return true;
}

void ask_dump_address() {
    uint16_t attr = window_attr();
    WindowHandle w = wn_open(page_growing, 4, 18, 44, 3, attr, attr);
    if (w == nullptr) {
        beep();
        return;
    }
    // The field edits the remembered text in place, so even an address that is refused below is
    // offered again next time. The nine places and the terminator fill the ten-byte buffer
    // exactly.
    int ended = input_field(w, 1, 10, "Start Address: ", "tttt:tttt", '_', field_attr, memory_window.dump_address_text,
                            "Enter Segment:Offset of memory address you wish to dump");
    std::optional<FarPtr> address = scan_far_address(memory_window.dump_address_text);
    wn_close(w);
    if (ended == 0) return;
    if (!address) {
        char text[96];
        std::snprintf(text, sizeof text, "Start Address \"%s\"\nis not a hex Segment:Offset", memory_window.dump_address_text);
        message_box(text, error_colour());
        return;
    }
    open_memory_window(*address, "Memory Dump");
}

void open_memory_window(FarPtr address, const char* title) {
    uint16_t attr = window_attr();
    MemoryView m;
    m.w = wn_open(page_growing, 7, 1, 76, 8, attr, attr);
    if (m.w == nullptr) {
        beep();
        return;
    }
    m.segment = address.segment;
    // The page is not aligned to 16: offset 0x0123 gives rows at 0x0123, 0x0133 and so on, and the
    // marker starts on the requested byte itself.
    m.page = address.offset;
    // Only the pointer is kept, and show_marker reads it on every pass, so the caller's text must
    // outlive the window.
    m.title = title != nullptr ? title : "";
    draw_page(m);
    for (;;) {
        show_marker(m);
        uint16_t key = read_key();
        // This has to precede the action: once the row or column has changed, the old marker cell
        // can no longer be found.
        hide_marker(m);
        if (!act_on_key(m, scan_code_of(key))) break;
    }
    wn_close(m.w);
}

} // namespace zintu
