#pragma once
// zintu-run --last-write ADDR: who last wrote the byte at ADDR by the end of the run,
// asked of the machine's history (platform/history.h), which leaves the machine, and
// so the disk image, as the run left it.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "platform/history.h"

namespace zintu {

struct LastWriteReport {
    std::string address;  // as given
    uint32_t physical = 0;
    ByteWriteAnswer answer;
    uint16_t line = 0;  // the writing instruction's line, 0 for none (or no write by the chip)
};

// The answer for ADDR (seg:off, a physical address or a name of the listing); nothing,
// with the reason, when ADDR names no byte.
std::optional<LastWriteReport> last_write_report(const std::string& address, std::string& problem);

// "last write into 0x00040000 (buf): line 7 at instruction 3: 0x01 became 0x02" and the
// line's text; or why there is no answer.
void print_last_write(const LastWriteReport& report, std::FILE* out);
// The one line of it, for the JSON report.
std::string last_write_text(const LastWriteReport& report);

} // namespace zintu
