#include "debug/breakpoints.h"

#include <algorithm>

#include "listing/loader.h"
#include "platform/history.h"
#include "platform/program_owner.h"

namespace zintu {

ZINTU_PROGRAM_OWNER(BreakpointState, breakpoints);

namespace {

constexpr char mark[text_patch_chars] = {'*', '*', '*'};

// The slots, unless a load has made every one of them stale.
bool slots_are_live() { return listing.no_breakpoints_yet == 0; }

void free_all_slots() {
    for (BreakpointSlot& slot : breakpoints.breakpoint_slots) slot = BreakpointSlot{};
}

void remove(BreakpointSlot& slot) {
    write_code_words(slot.code_address, slot.saved_instruction);
    write_text_head(slot.line, slot.saved_text, text_patch_chars);
    slot = BreakpointSlot{};
}

// Saves what lies at the line's code and text and plants the stop instruction and the
// mark; false, and nothing written, when the code cannot be patched.
bool plant(BreakpointSlot& slot, uint16_t line, FarPtr at) {
    BreakpointSlot planted;
    if (!read_code_words(at, planted.saved_instruction)) return false;
    read_text_head(line, planted.saved_text);
    planted.code_address = at;
    planted.line = line;
    write_code_words(at, stop_instruction);
    write_text_head(line, mark, text_patch_chars);
    slot = planted;
    return true;
}

// A load rebuilds the image: a one-time stop of the listing before is no patch to undo.
void forget_one_time_stop() { breakpoints.one_time_stop = OneTimeStop{}; }
[[maybe_unused]] const bool forgotten_by_a_load = on_listing_replaced(forget_one_time_stop);

BreakpointSlot* free_slot() {
    for (BreakpointSlot& slot : breakpoints.breakpoint_slots)
        if (slot.line == 0) return &slot;
    return nullptr;
}

// The slots and whether a load made them stale go back with the machine, whose memory
// holds what they planted.
struct PlantedBreakpoints {
    BreakpointState slots;
    uint8_t no_breakpoints_yet = 1;
};
PlantedBreakpoints planted_now() { return PlantedBreakpoints{breakpoints, listing.no_breakpoints_yet}; }
void put_back(const PlantedBreakpoints& saved) {
    breakpoints = saved.slots;
    listing.no_breakpoints_yet = saved.no_breakpoints_yet;
}
ZINTU_HISTORY_PARTICIPANT(PlantedBreakpoints, breakpoints, planted_now, put_back);

uint16_t toggle(uint16_t line) {
    if (!slots_are_live()) {
        free_all_slots();
        listing.no_breakpoints_yet = 0;
    }
    if (line < listing.start_line) return 0;
    FarPtr at = line_code_address(line);
    if (at.is_null()) return 0;
    for (BreakpointSlot& slot : breakpoints.breakpoint_slots) {
        if (slot.line != 0 && slot.line != line && slot.code_address == at) return 0;
        if (slot.line == line) {
            remove(slot);
            return 0;
        }
    }
    BreakpointSlot* slot = free_slot();
    if (slot == nullptr) return 1;
    plant(*slot, line, at);
    return 0;
}

} // namespace

uint16_t toggle_breakpoint(uint16_t line) {
    uint16_t result = toggle(line);
    history().program_state_changed();
    return result;
}

uint16_t breakpoint_line_at(FarPtr code_address) {
    if (!slots_are_live() || code_address.is_null()) return 0;
    for (const BreakpointSlot& slot : breakpoints.breakpoint_slots)
        if (slot.line != 0 && slot.code_address == code_address) return slot.line;
    return 0;
}

bool breakpoint_planted_at(FarPtr code_address) { return breakpoint_line_at(code_address) != 0; }

bool breakpoint_slots_live() { return slots_are_live(); }

std::vector<uint16_t> planted_breakpoint_lines() {
    std::vector<uint16_t> lines;
    if (!slots_are_live()) return lines;
    for (const BreakpointSlot& slot : breakpoints.breakpoint_slots)
        if (slot.line != 0) lines.push_back(slot.line);
    return lines;
}

void plant_just(const std::vector<uint16_t>& lines) {
    auto wanted = [&lines](uint16_t line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
    for (uint16_t line : planted_breakpoint_lines())
        if (!wanted(line)) toggle_breakpoint(line);
    std::vector<uint16_t> planted = planted_breakpoint_lines();
    for (uint16_t line : lines)
        if (std::find(planted.begin(), planted.end(), line) == planted.end()) toggle_breakpoint(line);
}

std::vector<uint32_t> planted_breakpoint_addresses() {
    std::vector<uint32_t> addresses;
    if (!slots_are_live()) return addresses;
    for (const BreakpointSlot& slot : breakpoints.breakpoint_slots)
        if (slot.line != 0) addresses.push_back(slot.code_address.physical());
    return addresses;
}

bool set_one_time_stop(FarPtr code_address) {
    clear_one_time_stop();
    uint32_t words[2];
    if (code_address.is_null() || !read_code_words(code_address, words)) return false;
    bool stops_already = breakpoint_planted_at(code_address) ||
                         (words[0] == stop_instruction[0] && words[1] == stop_instruction[1]);
    if (stops_already) return true;
    OneTimeStop& stop = breakpoints.one_time_stop;
    stop.code_address = code_address;
    stop.saved_instruction[0] = words[0];
    stop.saved_instruction[1] = words[1];
    write_code_words(code_address, stop_instruction);
    history().program_state_changed();
    return true;
}

// The history hears of it as of a breakpoint, so that going back into the run puts
// back the state that says what the planted words cover.
void clear_one_time_stop() {
    OneTimeStop& stop = breakpoints.one_time_stop;
    if (stop.code_address.is_null()) return;
    write_code_words(stop.code_address, stop.saved_instruction);
    stop = OneTimeStop{};
    history().program_state_changed();
}

bool one_time_stop_at(uint32_t physical) {
    const OneTimeStop& stop = breakpoints.one_time_stop;
    return !stop.code_address.is_null() && stop.code_address.physical() == physical;
}

} // namespace zintu
