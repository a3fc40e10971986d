#pragma once
// A stop's cause in the few words a one-line summary has room for: the SCSI causes of
// SSTAT0 when there are any, else the DMA causes of DSTAT, with the register's value
// ("selection timeout (SSTAT0 0x20)", "phase mismatch, gross error (SSTAT0 0x88)").
#include <cstdint>
#include <string>

namespace zintu {

std::string stop_cause_words(uint8_t dstat, uint8_t sstat0);

} // namespace zintu
