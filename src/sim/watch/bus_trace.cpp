/*
 * Turns a bus event into one line of text and hands it to the script trace. event adds the indent
 * and the time, describe picks the wording by kind, and the small helpers spell IDs, directions
 * and byte lists. Nothing is kept between events, so describe can be used on its own.
 */
#include "sim/watch/bus_trace.h"

#include <cstdio>

#include "sim/engine/instruction_text.h"
#include "sim/watch/script_trace.h"

namespace zintu::sim {

namespace {

std::string id(int n) { return "ID " + std::to_string(n); }

std::string bytes_text(const std::vector<uint8_t>& bytes) {
    constexpr size_t shown = 16;
    std::string s = std::to_string(bytes.size()) + (bytes.size() == 1 ? " byte:" : " bytes:");
    // The count above is the full size, so a cut list still tells how much moved: 20 bytes print
    // as "20 bytes:", sixteen values and " ...".
    for (size_t k = 0; k < bytes.size() && k < shown; ++k) {
        char b[4];
        std::snprintf(b, sizeof b, " %02x", bytes[k]);
        s += b;
    }
    if (bytes.size() > shown) s += " ...";
    return s;
}

// The target is the side named both ways; inbound only chooses between "from" and "to".
std::string direction(const BusEvent& e) { return e.inbound ? " from " + id(e.target) : " to " + id(e.target); }

} // namespace

std::string BusTrace::describe(const BusEvent& e) {
    switch (e.kind) {
    case BusEventKind::arbitration: return "arbitration: " + id(e.initiator);
    case BusEventKind::selection:
        // A negative target means there is no ID to name.
        return "selection: " + id(e.initiator) + " selects " + (e.target >= 0 ? id(e.target) : "nobody") +
               (e.attention ? " with ATN" : "");
    case BusEventKind::selection_timeout: return "selection of " + id(e.target) + " timed out";
    case BusEventKind::reselection: return "reselection: " + id(e.target) + " reselects " + id(e.initiator);
    case BusEventKind::phase: return std::string("phase ") + phase_name(uint8_t(e.phase)) + " (" + id(e.target) + ")";
    case BusEventKind::transfer:
        return std::string(phase_name(uint8_t(e.phase))) + direction(e) + ": " + bytes_text(e.bytes);
    case BusEventKind::message:
        return std::string(e.inbound ? "message in" : "message out") + direction(e) + ": " + e.text;
    case BusEventKind::disconnect: return "disconnect: " + id(e.target);
    case BusEventKind::bus_free: return "bus free";
    case BusEventKind::bus_reset: return e.target >= 0 ? "SCSI RST driven by " + id(e.target) : "SCSI RST";
    case BusEventKind::fault: return "fault on " + id(e.target) + ": " + e.text;
    }
    return "event";
}

void BusTrace::event(uint64_t time, const BusEvent& e) {
    trace_.line("          t=" + std::to_string(time) + " " + describe(e));
}

} // namespace zintu::sim
