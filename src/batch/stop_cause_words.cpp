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
constexpr CauseWord scsi_causes[] = {{0x80, "phase mismatch"},      {0x40, "function complete"},
                                     {0x20, "selection timeout"},   {0x10, "selected or reselected"},
                                     {0x08, "gross error"},         {0x04, "unexpected disconnect"},
                                     {0x02, "SCSI reset received"}, {0x01, "parity error"}};
constexpr CauseWord dma_causes[] = {{0x10, "aborted"},
                                    {0x08, "single step"},
                                    {0x04, "interrupt instruction"},
                                    {0x02, "watchdog timeout"},
                                    {0x01, "illegal instruction"}};

template <size_t N>
std::string named(const CauseWord (&table)[N], uint8_t value, const char* register_name) {
    std::string words;
    for (const CauseWord& c : table)
        if (value & c.bit) words += (words.empty() ? "" : ", ") + std::string(c.words);
    char code[24];
    std::snprintf(code, sizeof code, " (%s 0x%02x)", register_name, value);
    return (words.empty() ? std::string("no cause") : words) + code;
}

} // namespace

std::string stop_cause_words(uint8_t dstat, uint8_t sstat0) {
    if (sstat0 != 0) return named(scsi_causes, sstat0, "SSTAT0");
    return named(dma_causes, uint8_t(dstat & stop_cause::dstat_cause_mask), "DSTAT");
}

} // namespace zintu
