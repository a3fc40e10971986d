/*
 * Words a stop by choosing one register and looking its set bits up in that register's table.
 * stop_cause_words makes the choice, and named joins the words and adds the raw value.
 */
#include "batch/stop_cause_words.h"

#include <cstdio>

#include "chip/stop_causes.h"

namespace zintu {

namespace {

struct CauseWord {
    uint8_t bit;
    const char* words;
};

// Highest bit first, as the register window lists them.
using namespace stop_cause;
constexpr CauseWord scsi_causes[] = {{sstat0_phase_mismatch, "phase mismatch"},
                                     {sstat0_function_complete, "function complete"},
                                     {sstat0_selection_timeout, "selection timeout"},
                                     {sstat0_reselected, "selected or reselected"},
                                     {sstat0_gross_error, "gross error"},
                                     {sstat0_unexpected_disconnect, "unexpected disconnect"},
                                     {sstat0_scsi_reset, "SCSI reset received"},
                                     {sstat0_parity_error, "parity error"}};
constexpr CauseWord dma_causes[] = {{dstat_aborted, "aborted"},
                                    {dstat_single_step, "single step"},
                                    {dstat_interrupt_instruction, "interrupt instruction"},
                                    {dstat_watchdog, "watchdog timeout"},
                                    {dstat_illegal_instruction, "illegal instruction"}};

// Taking the table by reference lets the compiler find N, so tables of different lengths need no
// count.
template <size_t N>
std::string named(const CauseWord (&table)[N], uint8_t value, const char* register_name) {
    std::string words;
    // Words come out in table order. Bits without an entry add none, so 0 gives "no cause (DSTAT
    // 0x00)".
    for (const CauseWord& c : table)
        if (value & c.bit) words += (words.empty() ? "" : ", ") + std::string(c.words);
    // Room enough: " (SSTAT0 0x88)" takes 14 characters and the closing null.
    char code[24];
    std::snprintf(code, sizeof code, " (%s 0x%02x)", register_name, value);
    return (words.empty() ? std::string("no cause") : words) + code;
}

} // namespace

std::string stop_cause_words(uint8_t dstat, uint8_t sstat0) {
    // Any SCSI bit hides the DMA causes.
    if (sstat0 != 0) return named(scsi_causes, sstat0, "SSTAT0");
    // The mask applies to the printed value too, so it can differ from the raw DSTAT.
    return named(dma_causes, uint8_t(dstat & stop_cause::dstat_cause_mask), "DSTAT");
}

} // namespace zintu
