/*
 * Builds the JSON object for one batch run, with small helpers each turning one part of the result
 * into a value or a nested object. The keys come out in the order they are inserted, so the order
 * of the statements is the order of the output. Line texts are looked up in the loaded listing
 * while the object is built, which ties the call to the listing that ran. A part with nothing to
 * tell is either null or left out, depending on the part.
 */
#include "batch/json_report.h"

#include "chip/stop_causes.h"
#include "listing/loaded_listing.h"

namespace zintu {

namespace {

using nlohmann::ordered_json;

const char* end_name(RunEnd end) {
    switch (end) {
    case RunEnd::stopped: return "stopped";
    case RunEnd::instruction_limit: return "instruction_limit";
    case RunEnd::time_limit: return "time_limit";
    // Leaves the switch for the return below it, which also gives a value outside the enumerators
    // a name.
    case RunEnd::not_run: break;
    }
    return "not_run";
}

std::string trimmed(const char* text) {
    std::string s = text;
    size_t first = s.find_first_not_of(" \t");
    // A text of blanks alone ends here, since substr from npos would throw.
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// Goes from bit 7 down because a row of bit_descriptions starts with the word for bit 7. With
// value 0x84 and mask 0xFF, bits 7 and 2 are set, so the words at columns 0 and 5 are added in
// that order.
ordered_json bit_words(int index, uint8_t value, uint8_t mask) {
    ordered_json words = ordered_json::array();
    for (int b = 7; b >= 0; --b)
        if ((value & mask) >> b & 1) words.push_back(bit_descriptions[index][7 - b]);
    return words;
}

ordered_json line_or_null(uint16_t line) { return line != 0 ? ordered_json(line) : ordered_json(nullptr); }
ordered_json text_or_null(uint16_t line) { return line != 0 ? ordered_json(instruction_text(line)) : ordered_json(nullptr); }

std::string hex_bytes(const std::vector<uint8_t>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

// The status bytes are given whole, but the words for DSTAT cover just the bits in
// dstat_cause_mask, so dstat can have bits set that dstat_bits doesn't name.
ordered_json stop_json(const BatchResult& r) {
    const StopReport& s = r.stop;
    return ordered_json{{"messages", r.messages},
                        {"dstat", s.dstat},
                        {"dstat_bits", bit_words(reg::DSTAT, s.dstat, stop_cause::dstat_cause_mask)},
                        {"sstat0", s.sstat0},
                        {"sstat0_bits", bit_words(reg::SSTAT0, s.sstat0, 0xFF)},
                        {"dsp", s.dsp},
                        {"dsp_line", line_or_null(s.line)},
                        {"dsp_text", text_or_null(s.line)},
                        {"dsps", s.dsps},
                        {"stop_line", line_or_null(s.raised_by.line)},
                        {"stop_text", text_or_null(s.raised_by.line)},
                        {"interrupt", s.interrupt_alone()},
                        {"ran_off_end", s.causes.end_of_scripts}};
}

} // namespace

namespace {

// The details of the write exist only when one was found, while text is there for every answer.
// Here line stays a plain number, 0 when the writer has no line, not null as in the stop.
ordered_json last_write_json(const LastWriteReport& w) {
    ordered_json j{{"address", w.address}, {"physical", w.physical}, {"found", w.answer.result == ByteWriteAnswer::Result::found}};
    if (w.answer.result == ByteWriteAnswer::Result::found) {
        j["instructions"] = w.answer.write.instructions;
        j["line"] = w.line;
        j["old"] = w.answer.write.old_value;
        j["new"] = w.answer.write.new_value;
    }
    j["text"] = last_write_text(w);
    return j;
}

ordered_json earlier_json(const BatchResult::Earlier& e) {
    ordered_json back{{"instructions", e.back}, {"kept", e.kept}};
    // When the state is no longer kept, the object ends with its first two keys.
    if (!e.kept) return back;
    back["dsp"] = e.dsp;
    back["dsp_line"] = line_or_null(e.dsp_line);
    back["dsp_text"] = text_or_null(e.dsp_line);
    back["phase"] = e.phase;
    ordered_json registers = ordered_json::object();
    for (int k = 0; k < register_count; ++k) registers[trimmed(register_mnemonics[k])] = e.registers[size_t(k)];
    back["registers"] = registers;
    return back;
}

} // namespace

ordered_json batch_result_json(const BatchOptions& options, const BatchResult& r) {
    ordered_json run{{"listing", options.listing},
                     {"status", r.status},
                     {"passed", r.status == batch_status::success},
                     {"summary", r.summary},
                     {"end", end_name(r.end)},
                     {"problems", r.problems}};
    // A script that did not run has no stop, registers or memory to report, so these keys are
    // absent.
    if (r.end == RunEnd::not_run) return run;
    run["stop"] = stop_json(r);
    run["failures"] = r.failures;
    if (!r.host_stops.empty()) run["host_stops"] = r.host_stops;  // the stops a host rule took, in order
    run["instructions"] = r.instructions;
    ordered_json registers = ordered_json::object();
    for (int k = 0; k < register_count; ++k) registers[trimmed(register_mnemonics[k])] = r.registers[size_t(k)];
    run["registers"] = registers;
    ordered_json dumps = ordered_json::array();
    for (const BatchResult::Dump& d : r.dumps)
        dumps.push_back({{"address", d.address}, {"physical", d.physical}, {"length", d.bytes.size()}, {"hex", hex_bytes(d.bytes)}});
    run["dumps"] = dumps;
    // Both of these are optional in the result, and a missing one leaves no key behind.
    if (r.earlier) run["back"] = earlier_json(*r.earlier);
    if (r.last_write) run["last_write"] = last_write_json(*r.last_write);
    return run;
}

} // namespace zintu
