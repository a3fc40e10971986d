/*
 * Asks the machine's history for the last write to one byte and puts the answer into words.
 * last_write_report resolves the address and gathers the facts, and the other functions just
 * format that report. The text names a writer only when a write was found.
 */
#include "batch/last_write.h"

#include "batch/batch_run.h"
#include "batch/memory_checks.h"
#include "debug/watch_report.h"
#include "listing/loaded_listing.h"

namespace zintu {

namespace {

// Describes the writer by its listing line when there is one, else by the address of its
// instruction. Writes not made by the chip have fixed wording.
std::string writer(const LastWriteReport& r) {
    const ByteWrite& w = r.answer.write;
    char text[64];
    switch (w.by) {
    case ByteWrite::By::chip:
        if (r.line != 0) std::snprintf(text, sizeof text, "line %u", unsigned(r.line));
        else std::snprintf(text, sizeof text, "the instruction at 0x%08x", w.instruction);
        return text;
    case ByteWrite::By::access: return "a write through the card access (a host rule)";
    case ByteWrite::By::program: return "the program (the load, a patch)";
    }
    return {};
}

} // namespace

std::optional<LastWriteReport> last_write_report(const std::string& address, std::string& problem) {
    std::optional<uint32_t> physical = resolve_memory_address(address, 1, problem);
    if (!physical) return std::nullopt;
    LastWriteReport r;
    r.address = address;
    r.physical = *physical;
    r.answer = history().find_last_write(*physical);
    // The instruction is looked up only for a write by the chip; otherwise line keeps its 0, which
    // the formatting takes as no line.
    if (r.answer.result == ByteWriteAnswer::Result::found && r.answer.write.by == ByteWrite::By::chip)
        r.line = instruction_line_at(r.answer.write.instruction);
    return r;
}

std::string last_write_text(const LastWriteReport& r) {
    // The longest found text, with the 45 characters of the card access wording and a 20-digit
    // count, is about 100 characters and fits.
    char text[160];
    switch (r.answer.result) {
    case ByteWriteAnswer::Result::found:
        std::snprintf(text, sizeof text, "%s at instruction %llu: 0x%02x became 0x%02x", writer(r).c_str(),
                      static_cast<unsigned long long>(r.answer.write.instructions), r.answer.write.old_value,
                      r.answer.write.new_value);
        return text;
    case ByteWriteAnswer::Result::before_history: return "not written since the listing was loaded";
    case ByteWriteAnswer::Result::further_back: return "written further back than the history keeps";
    case ByteWriteAnswer::Result::not_memory: return "no plain memory: its writes are not followed";
    }
    return {};
}

void print_last_write(const LastWriteReport& r, std::FILE* out) {
    std::fprintf(out, "\nlast write into 0x%08x (%s): %s\n", r.physical, r.address.c_str(), last_write_text(r).c_str());
    // The source line follows only when the writer has one.
    if (r.line != 0) std::fprintf(out, "line %u: %s\n", unsigned(r.line), instruction_text(r.line).c_str());
}

} // namespace zintu
