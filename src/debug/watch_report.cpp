#include "debug/watch_report.h"

#include <cstdio>

#include "listing/loaded_listing.h"
#include "ui/colors.h"
#include "ui/message_box.h"

namespace zintu {

namespace {

constexpr size_t line_text_shown = 40;  // of the writing line, so that the box fits the screen

} // namespace

uint16_t instruction_line_at(uint32_t address) {
    uint16_t line = line_of_address(address);
    if (line == 0) return 0;
    FarPtr at = line_code_address(line);
    while (line < listing.line_count && line_code_address(uint16_t(line + 1)) == at) ++line;
    return line;
}

std::string watch_hit_text(const WatchHit& hit) {
    char text[160];
    std::snprintf(text, sizeof text, "Watched memory written at %08lx:\nbyte %02x became %02x\n",
                  static_cast<unsigned long>(hit.address), hit.old_value, hit.new_value);
    // Copied out, since the same buffer is formatted again below.
    std::string s = text;
    uint16_t line = instruction_line_at(hit.instruction);
    if (line == 0) {
        std::snprintf(text, sizeof text, "by the instruction at %08lx", static_cast<unsigned long>(hit.instruction));
        return s + text;
    }
    std::snprintf(text, sizeof text, "by line %u: ", unsigned(line));
    return s + text + std::string(line_text(line)).substr(0, line_text_shown);
}

void report_watch_hit(const WatchHit& hit) { message_box(watch_hit_text(hit).c_str(), report_colour()); }

} // namespace zintu
