/*
 * Turns an SBCL value into the name of a SCSI bus phase, written into a window or returned as a
 * string. Both ways look the masked phase bits up in one table and test ATN apart, so ATN does not
 * alter the phase name.
 */
#include "debug/bus_phase.h"

#include <cstdint>

#include "chip/register_table.h"

namespace zintu {

namespace {

constexpr uint8_t atn_bit = 0x08;            // ATN/
constexpr uint8_t phase_bits = 0x37;         // BSY/, SEL/, MSG/, C/D/, I/O/

struct Phase {
    uint8_t bits;
    const char* text;  // 14 characters, so each covers the one before
};

constexpr Phase phases[] = {
    {0x00, "SCSI BUS FREE "}, {0x10, "SELECTION     "}, {0x11, "RESELECTION   "},
    {0x20, "DATA OUT PHASE"}, {0x21, "DATA IN PHASE "}, {0x22, "COMMAND PHASE "},
    {0x23, "STATUS PHASE  "}, {0x26, "MSG OUT PHASE "}, {0x27, "MSG IN PHASE  "},
};

const char* phase_text(uint8_t bits) {
    for (const Phase& p : phases)
        if (p.bits == bits) return p.text;
    return "UNKNOWN PHASE ";
}

} // namespace

std::string bus_phase_text(uint8_t sbcl) {
    // For 0x2E the mask leaves 0x26, and the set ATN bit makes it "MSG OUT PHASE w/ATN"; the
    // padding must go before the suffix is added.
    std::string text = phase_text(sbcl & phase_bits);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return (sbcl & atn_bit) != 0 ? text + " w/ATN" : text;
}

void show_bus_phase(WindowHandle window) {
    if (window == nullptr) return;
    uint8_t sbcl = register_table[reg::SBCL].last_low_byte;
    // The five blanks wipe a "w/ATN" left by an earlier draw.
    wn_puts(window, 0, 15, (sbcl & atn_bit) != 0 ? "w/ATN" : "     ");
    wn_puts(window, 0, 1, phase_text(sbcl & phase_bits));
}

} // namespace zintu
