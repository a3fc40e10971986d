/*
 * Answers the chip's stops during a batch run and carries the answers out. HostSession is the
 * rule-driven host: prepare checks its rules against the loaded listing, then at_stop picks a
 * rule, applies its writes and patches to the machine and returns where to go on. The free
 * functions at the end drive any Host, rule-driven or Lua, through start, stops and timers. They
 * pass each answer to take, which records it for the report, moves the chip when it resumes and
 * turns it into a HostOutcome. Rules must pass prepare before at_stop, since applying them relies
 * on their labels and registers existing.
 */
#include "batch/host_session.h"

#include <algorithm>

#include "batch/batch_run.h"
#include "chip/stop_causes.h"
#include "host/host_machine.h"
#include "host/lua_host.h"
#include "listing/loaded_listing.h"
#include "listing/symbols.h"

namespace zintu {

namespace {

namespace machine = host_machine;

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

// A name in a rule's value: a label's address, else a register's value (or, while the
// rules are checked, 1), else another symbol's address (a definition, an EXTERN cell)
// or value (an ABSOLUTE).
std::optional<uint32_t> name_value(const std::string& name, bool registers_read) {
    if (std::optional<uint32_t> a = label_address(name)) return a;
    if (int index = machine::register_index(name); index >= 0)
        return registers_read ? machine::read_register(index) : 1;
    const Symbol* s = find_symbol(name);
    if (s == nullptr) return std::nullopt;
    return s->kind == SymbolKind::absolute ? s->value : s->address;
}

// Recognises the Evaluator's message by its wording, so the two texts must change together.
bool lowest_bit_of_zero(const std::string& why) { return why.find("lowest_bit of 0") != std::string::npos; }

} // namespace

std::optional<std::string> HostSession::check(const HostRule& rule) const {
    for (const std::string* name : {&rule.at_label, &rule.resume_label})
        if (!name->empty() && find_label(*name) == nullptr) return "no label " + *name + " in " + listing_name_;
    NameResolver known = [](const std::string& name) { return name_value(name, false); };
    std::string why;
    for (const auto& [reg, expression] : rule.writes) {
        if (machine::register_index(reg) < 0) return "no register " + reg + " to write";
        if (!evaluate_host_value(expression, known, why) && !lowest_bit_of_zero(why)) return "write." + reg + " = " + why;
    }
    for (const auto& [at, expression] : rule.patches)
        for (const std::string* value : {&at, &expression})
            if (!evaluate_host_value(*value, known, why) && !lowest_bit_of_zero(why)) return "patch " + why;
    return std::nullopt;
}

std::optional<HostProblem> HostSession::prepare() {
    for (const HostRule& rule : rules_)
        if (std::optional<std::string> why = check(rule)) return HostProblem{rule.origin + ": " + *why};
    return std::nullopt;
}

// The stop must fit the rule's kind first, then its place. A stop without a vector fits neither
// interrupt kind. For a masked rule with vector 0x1200 and mask 0xFF00, a stop with 0x1234
// matches, as 0x1234 & 0xFF00 is 0x1200.
bool HostSession::matches(const HostRule& rule, const HostStop& stop) const {
    switch (rule.match) {
    case HostRule::Match::interrupt:
        if (!stop.vector || *stop.vector != rule.vector) return false;
        break;
    case HostRule::Match::interrupt_masked:
        if (!stop.vector || (*stop.vector & rule.mask) != rule.vector) return false;
        break;
    case HostRule::Match::stop_cause:
        // The cause says which status register its bit belongs to; testing the bit in the other
        // one would match an unrelated condition.
        if (!((rule.cause.scsi ? stop.sstat0 : stop.dstat) & rule.cause.bit)) return false;
        break;
    }
    if (rule.at_label.empty()) return true;
    std::optional<uint32_t> start = label_address(rule.at_label);
    // The range includes the label's own address and excludes the next label's, so a DSP exactly
    // on a boundary belongs to the later label.
    return start && stop.dsp >= *start && stop.dsp < label_end(*start);
}

HostAnswer HostSession::at_stop(const HostStop& stop) {
    for (size_t k = 0; k < rules_.size(); ++k) {
        // A rule that has used up its max is passed over, not treated as an error, so a later rule
        // that also matches can take the stop. This lets a rule with max = 1 handle the first
        // occurrence and the one after it the rest.
        if (fired_[k] >= rules_[k].max || !matches(rules_[k], stop)) continue;
        ++fired_[k];
        HostAnswer answer;
        answer.origin = "rule " + rules_[k].origin;
        apply(rules_[k], stop, answer);
        return answer;
    }
    return {};
}

// Writes, then patches, each in the order written; then where to go on.
void HostSession::apply(const HostRule& rule, const HostStop& stop, HostAnswer& answer) {
    NameResolver names = [](const std::string& name) { return name_value(name, true); };
    auto value = [&](const std::string& expression) {
        std::string why;
        std::optional<uint32_t> v = evaluate_host_value(expression, names, why);
        // A patch evaluates its address and its word even when the address fails; this test keeps
        // the first reason.
        if (!v && answer.what != HostAnswer::What::failed) {
            answer.what = HostAnswer::What::failed;
            answer.text = rule.origin + ": " + why;
        }
        return v;
    };
    for (const auto& [reg, expression] : rule.writes) {
        std::optional<uint32_t> v = value(expression);
        if (!v) return;
        machine::write_register(machine::register_index(reg), *v);
    }
    for (const auto& [at, expression] : rule.patches) {
        // Both values are computed before memory is touched, so a patch with a bad half writes
        // nothing.
        std::optional<uint32_t> address = value(at), word = value(expression);
        if (!address || !word) return;
        machine::write_value(*address, *word, 4);
    }
    switch (rule.then) {
    case HostRule::Then::resume_at_label:
        answer.what = HostAnswer::What::resume;
        // Dereferenced without a test because check has already refused a rule whose resume label
        // isn't in the listing.
        answer.resume_at = *label_address(rule.resume_label);
        break;
    case HostRule::Then::resume_at_dsp:
        answer.what = HostAnswer::What::resume;
        answer.resume_at = stop.dsp;
        break;
    case HostRule::Then::resume_past_dsp:
        answer.what = HostAnswer::What::resume;
        answer.resume_at = stop.dsp + instruction_bytes;
        break;
    case HostRule::Then::end_success:
    case HostRule::Then::end_failure:
        answer.what = HostAnswer::What::finish;
        answer.success = rule.then == HostRule::Then::end_success;
        break;
    }
}

// A program takes precedence over rules. With neither, the result is null and error is left
// untouched, which means that there is no host, not that one failed to load.
std::unique_ptr<Host> make_batch_host(const std::string& program, const std::vector<HostRule>& rules,
                                      const std::string& listing_name, std::string& error) {
    if (!program.empty()) return LuaHost::load(program, error);
    if (rules.empty()) return nullptr;
    return std::make_unique<HostSession>(rules, listing_name);
}

namespace {

std::string stop_line(const HostStop& stop) {
    char head[96];
    std::snprintf(head, sizeof head, "Stop %d: DSTAT=0x%02x SSTAT0=0x%02x DSPS=0x%08x DSP=0x%08x", stop.number,
                  stop.dstat, stop.sstat0, stop.dsps, stop.dsp);
    std::string line = head;
    if (stop.line != 0) line += " line " + std::to_string(stop.line) + ": " + line_text(stop.line);
    return line;
}

std::string answer_words(const HostAnswer& a) {
    char where[32];
    switch (a.what) {
    case HostAnswer::What::resume:
        std::snprintf(where, sizeof where, "resumed at 0x%08x", a.resume_at);
        return a.resume_name.empty() ? where : std::string(where) + " (" + a.resume_name + ")";
    case HostAnswer::What::idle: return "the chip stays halted";
    case HostAnswer::What::finish:
        return std::string(a.success ? "the run ends in success" : "the run ends in failure") +
               (a.text.empty() ? "" : ": " + a.text);
    case HostAnswer::What::failed: return "the host failed";
    case HostAnswer::What::none: break;
    }
    return "no answer";
}

// The answer told and acted on; `head` is the stop's (or the timer's) line.
HostOutcome take(const HostAnswer& a, const std::string& head, const std::string& when, const HostTelling& tell) {
    HostOutcome outcome;
    bool said_anything = a.what != HostAnswer::What::none || !a.log.empty();
    if (said_anything && !head.empty()) tell.said.push_back(head);
    for (const std::string& line : a.log) {
        tell.said.push_back("  log: " + line);
        if (tell.note) tell.note("host log: " + line);
    }
    if (a.what == HostAnswer::What::none) {
        outcome.finished = false;
        return outcome;
    }
    std::string words = answer_words(a);
    tell.said.push_back("  " + a.origin + ": " + words);
    if (tell.note) tell.note("host: " + when + a.origin + ": " + words);
    switch (a.what) {
    // The chip is moved first, then the case falls through, as a resumed chip and an idle one both
    // leave the run unfinished.
    case HostAnswer::What::resume: machine::resume_at(a.resume_at); [[fallthrough]];
    case HostAnswer::What::idle: outcome.finished = false; break;
    case HostAnswer::What::finish:
        outcome.status = a.success ? batch_status::success : batch_status::other_stop;
        if (!a.success) outcome.failure = a.origin + " ended the run in failure" + (a.text.empty() ? "" : ": " + a.text);
        break;
    default:
        std::fprintf(tell.err, "zintu-run: %s\n", a.text.c_str());
        outcome.status = batch_status::host_failed;
        outcome.failure = a.text;
        break;
    }
    return outcome;
}

} // namespace

// A host that gives no answer at the start lets the script begin at the given address. Any other
// answer decides for itself: idle, for one, leaves the chip halted.
HostOutcome host_starts(Host& host, uint32_t start, const HostTelling& tell) {
    HostAnswer a = host.start();
    HostOutcome outcome = take(a, a.what == HostAnswer::What::none && a.log.empty() ? "" : "Start:", "start, ", tell);
    if (a.what == HostAnswer::What::none) machine::resume_at(start);
    return outcome;
}

HostOutcome host_takes_stop(Host& host, const HostStop& stop, const HostTelling& tell) {
    HostAnswer a = host.at_stop(stop);
    HostOutcome outcome = take(a, stop_line(stop), "stop " + std::to_string(stop.number) + ", ", tell);
    // Overrides the false that take sets for no answer: at a stop nobody handles, the script has
    // nowhere to go on.
    if (a.what == HostAnswer::What::none) outcome.finished = true;  // the stop is the run's end
    return outcome;
}

// Unlike at a stop, no answer here leaves the run unfinished, so a timer that merely logs or does
// nothing doesn't end it.
HostOutcome host_takes_timers(Host& host, uint64_t now, const HostTelling& tell) {
    HostAnswer a = host.timers_due(now);
    return take(a, "Timer at " + std::to_string(now) + " us:", "timer at " + std::to_string(now) + " us, ", tell);
}

} // namespace zintu
