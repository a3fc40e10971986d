#include "batch/host_session.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "batch/batch_run.h"
#include "chip/chip_access.h"
#include "debug/run_core.h"
#include "chip/register_table.h"
#include "listing/loaded_listing.h"
#include "listing/symbols.h"
#include "platform/hardware.h"

namespace zintu {

namespace {

std::string upper(std::string s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::optional<uint32_t> label_address(const std::string& name) {
    const Symbol* label = find_label(name);
    return label != nullptr ? label->address : std::nullopt;
}

// Where a label's code ends: the next label's address above it, or the end of memory.
uint32_t label_end(uint32_t start) {
    uint32_t end = 0xFFFFFFFF;
    for (const Symbol* l : listing_labels())
        if (*l->address > start) end = std::min(end, *l->address);
    return end;
}

// A name in a rule's value: a label's address, else a register's value, else another
// symbol's address (a definition, an EXTERN cell) or value (an ABSOLUTE).
std::optional<uint32_t> name_value(const std::string& name) {
    if (std::optional<uint32_t> a = label_address(name)) return a;
    if (int index = register_index(name); index >= 0) return read_register(index);
    const Symbol* s = find_symbol(name);
    if (s == nullptr) return std::nullopt;
    return s->kind == SymbolKind::absolute ? s->value : s->address;
}

void write_word(uint32_t physical, uint32_t value) {
    for (int k = 0; k < 4; ++k, ++physical)
        mem_write_byte(uint16_t(physical >> 4 & 0xF000), uint16_t(physical & 0xFFFF), uint8_t(value >> (8 * k)));
}

} // namespace

int register_index(const std::string& name) {
    std::string wanted = upper(name);
    for (int k = 0; k < register_count; ++k) {
        std::string mnemonic = register_mnemonics[k];
        mnemonic.erase(mnemonic.find_last_not_of(' ') + 1);
        if (mnemonic == wanted) return k;
    }
    return -1;
}

bool HostSession::check_labels(const std::string& listing_name, std::string& error) {
    for (const HostRule& rule : rules_) {
        for (const std::string* name : {&rule.at_label, &rule.resume_label}) {
            if (name->empty() || find_label(*name) != nullptr) continue;
            error = rule.origin + ": no label " + *name + " in " + listing_name;
            return false;
        }
    }
    return true;
}

bool HostSession::matches(const HostRule& rule, const StopReport& stop) const {
    std::optional<uint32_t> vector = stop.vector();
    switch (rule.match) {
    case HostRule::Match::interrupt:
        if (!vector || *vector != rule.vector) return false;
        break;
    case HostRule::Match::interrupt_masked:
        if (!vector || (*vector & rule.mask) != rule.vector) return false;
        break;
    case HostRule::Match::stop_cause:
        if (!((rule.cause.scsi ? stop.sstat0 : stop.dstat) & rule.cause.bit)) return false;
        break;
    }
    if (rule.at_label.empty()) return true;
    std::optional<uint32_t> start = label_address(rule.at_label);
    return start && stop.dsp >= *start && stop.dsp < label_end(*start);
}

HostSession::Decision HostSession::at_stop(const StopReport& stop) {
    Decision decision;
    for (size_t k = 0; k < rules_.size(); ++k) {
        if (fired_[k] >= rules_[k].max || !matches(rules_[k], stop)) continue;
        ++fired_[k];
        decision.rule = &rules_[k];
        if (!apply(rules_[k], stop, decision)) decision.what = Decision::What::failed;
        return decision;
    }
    return decision;
}

// Writes, then patches, each in the order written; then where to go on.
bool HostSession::apply(const HostRule& rule, const StopReport& stop, Decision& decision) {
    NameResolver names = name_value;
    auto value = [&](const std::string& expression) {
        std::string why;
        std::optional<uint32_t> v = evaluate_host_value(expression, names, why);
        if (!v && decision.error.empty()) decision.error = rule.origin + ": " + why;
        return v;
    };
    for (const auto& [reg, expression] : rule.writes) {
        int index = register_index(reg);
        if (index < 0) {
            decision.error = rule.origin + ": no register " + reg;
            return false;
        }
        std::optional<uint32_t> v = value(expression);
        if (!v) return false;
        write_register(index, *v);
    }
    for (const auto& [at, expression] : rule.patches) {
        std::optional<uint32_t> address = value(at), word = value(expression);
        if (!address || !word) return false;
        write_word(*address, *word);
    }
    switch (rule.then) {
    case HostRule::Then::resume_at_label:
        decision.what = Decision::What::resume;
        decision.resume_at = *label_address(rule.resume_label);
        break;
    case HostRule::Then::resume_at_dsp:
        decision.what = Decision::What::resume;
        decision.resume_at = stop.dsp;
        break;
    case HostRule::Then::resume_past_dsp:
        decision.what = Decision::What::resume;
        decision.resume_at = stop.dsp + instruction_bytes;
        break;
    case HostRule::Then::end_success: decision.what = Decision::What::end_success; break;
    case HostRule::Then::end_failure: decision.what = Decision::What::end_failure; break;
    }
    return true;
}

namespace {

std::string stop_line(const StopReport& stop, int number) {
    char head[96];
    std::snprintf(head, sizeof head, "Stop %d: DSTAT=0x%02x SSTAT0=0x%02x DSPS=0x%08x DSP=0x%08x", number, stop.dstat,
                  stop.sstat0, stop.dsps, stop.dsp);
    std::string line = head;
    if (stop.line != 0) line += " line " + std::to_string(stop.line) + ": " + line_text(stop.line);
    return line;
}

} // namespace

HostOutcome host_takes_stop(HostSession& host, const StopReport& stop, int number,
                            std::vector<std::string>& said, std::FILE* err,
                            const std::function<void(const std::string&)>& note) {
    HostSession::Decision d = host.at_stop(stop);
    HostOutcome outcome;
    if (d.what == HostSession::Decision::What::no_rule) return outcome;
    std::string what;
    char where[32];
    switch (d.what) {
    case HostSession::Decision::What::resume:
        std::snprintf(where, sizeof where, "resumed at 0x%08x", d.resume_at);
        what = where;
        outcome.finished = false;
        break;
    case HostSession::Decision::What::end_success:
        what = "the run ends in success";
        outcome.status = batch_status::success;
        break;
    case HostSession::Decision::What::end_failure:
        what = "the run ends in failure";
        outcome.status = batch_status::other_stop;
        break;
    default:
        what = "cannot be applied";
        std::fprintf(err, "zintu-run: %s\n", d.error.c_str());
        outcome.status = batch_status::other_stop;
        break;
    }
    said.push_back(stop_line(stop, number));
    said.push_back("  rule " + d.rule->origin + ": " + what);
    if (note) note("host: stop " + std::to_string(number) + ", rule " + d.rule->origin + ": " + what);
    if (!outcome.finished) {
        load_dsp(d.resume_at);
        start_chip(RunMode::full_run);
    }
    return outcome;
}

} // namespace zintu
