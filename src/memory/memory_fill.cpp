/*
 * Asks for a count, a first value and a step, checks the count against the segment, and only then
 * writes the bytes. The count travels in a FillRequest, while the value and the step are kept in
 * the shared memory_window state, which supplies the dialog's next defaults. write_sequence checks
 * no range itself, so check_fill_range has to come first.
 */
#include "memory/memory_fill.h"

#include <cstdio>

#include "memory/memory_window.h"
#include "platform/hardware.h"
#include "platform/number_parser.h"
#include "screen/video.h"
#include "screen/window.h"
#include "ui/colors.h"
#include "ui/input_field.h"
#include "ui/message_box.h"

namespace zintu {

namespace {

constexpr uint8_t field_attr = 7;

struct FillRequest {
    int32_t count = 0;
    bool answered = false;  // every field was shown and left with Enter or Esc
};

// The value as the 4-place field can take it back: the low byte decides every byte a
// fill writes, and "0x%02x" of a larger value would be cut to its high digits.
void offer(char* text, size_t size, uint16_t value) { std::snprintf(text, size, "0x%02x", value & 0xFFu); }

// Each answer is stored before the next field is shown, so a new first value stays remembered even
// when the step field cannot be shown and nothing is filled.
FillRequest ask_fill(WindowHandle w) {
    char count_text[8] = "1   ";
    char value_text[8];
    char step_text[8];
    offer(value_text, sizeof value_text, memory_window.fill_value);
    offer(step_text, sizeof step_text, memory_window.fill_step);

    FillRequest request;
    if (input_field(w, 1, 1, "Fill How Many Bytes (hex,dec,oct) ", "tttttt", ' ', field_attr, count_text,
                    "Enter number of bytes to fill") == 0)
        return request;
    request.count = parse_number(count_text);
    if (input_field(w, 2, 1, "Enter first fill Value:(hex,dec,oct) ", "tttt", ' ', field_attr, value_text,
                    "Enter the 2 hex digits for starting fill value") == 0)
        return request;
    memory_window.fill_value = uint16_t(parse_number(value_text));
    if (input_field(w, 3, 1, "Increment each fill Value (hex,dec,oct) ", "tttt", ' ', field_attr, step_text,
                    "Each Fill value is incremented by this amount") == 0)
        return request;
    memory_window.fill_step = uint16_t(parse_number(step_text));
    request.answered = true;
    return request;
}

void refuse_fill(FillRange range, uint16_t start, int32_t count) {
    char text[160];
    if (range == FillRange::negative)
        std::snprintf(text, sizeof text, "Fill count %ld is negative:\nnothing was written", long(count));
    else
        std::snprintf(text, sizeof text, "Fill of %ld bytes from offset %04x\nreaches the end of the segment:\nnothing was written",
                      long(count), start);
    message_box(text, error_colour());
}

// The 16-bit value may wrap and only its low byte is written, so a step of 0xFF counts down: 0x10
// is followed by 0x10F, written as 0x0F. The range must fit, since a wrapped end would lie below
// start and the loop would write nothing.
void write_sequence(uint16_t segment, uint16_t start, uint16_t count) {
    uint16_t end = uint16_t(start + count);
    uint16_t value = memory_window.fill_value;
    for (uint16_t i = start; i < end; ++i) {
        mem_write_byte(segment, i, uint8_t(value));
        value = uint16_t(value + memory_window.fill_step);
    }
}

} // namespace

FillRange check_fill_range(uint16_t start, int32_t count) {
    if (count == 0) return FillRange::empty;
    if (count < 0) return FillRange::negative;
    // The 64-bit sum cannot overflow, however large the count. From 0xFFF0 a count of 15 gives
    // 0xFFFF and fits, its last byte landing at 0xFFFE; 16 gives 0x10000 and is refused.
    if (int64_t(start) + count > 0xFFFF) return FillRange::passes_segment_end;
    return FillRange::fits;
}

void fill_memory(uint16_t segment, uint16_t start) {
    uint16_t attr = make_attr(1, 7, 0, 0);
    WindowHandle w = wn_open(page_growing, 15, 30, 48, 5, attr, attr);
    if (w == nullptr) {
        beep();
        return;
    }
    FillRequest request = ask_fill(w);
    wn_close(w);
    if (!request.answered) return;
    FillRange range = check_fill_range(start, request.count);
    // A fitting count lies between 1 and 0xFFFF, so the narrowing loses nothing.
    if (range == FillRange::fits) write_sequence(segment, start, uint16_t(request.count));
    else if (range != FillRange::empty) refuse_fill(range, start, request.count);
}

} // namespace zintu
