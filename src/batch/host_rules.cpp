/*
 * Turns the text of host rules, from a bus description's host tables or one --on-int flag, into
 * HostRule records, and evaluates the small expressions those rules carry. One Evaluator serves
 * twice: with no resolver it checks an expression's form while the TOML is read, and with one it
 * computes the value when a rule is applied. Values therefore stay as text inside a rule. The TOML
 * readers report a bad entry through refuse and rely on it not returning, since they use the value
 * straight after. The public parse functions give nullopt and an error text instead.
 */
#include "batch/host_rules.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "sim/scsi/toml_reading.h"

namespace zintu {

namespace {

// ---- expressions ----

struct Scanner {
    // A reference, so the scanned string must outlive the scanner; the Evaluators here are
    // temporaries used within one call.
    const std::string& text;
    size_t at = 0;

    void blanks() {
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    }
    bool take(char c) {
        blanks();
        if (at < text.size() && text[at] == c) {
            ++at;
            return true;
        }
        return false;
    }
    bool done() {
        blanks();
        return at == text.size();
    }
    // Takes the longest run of letters, digits and underscores, so 0x1F comes out as one word just
    // as a name does. An empty result means the next character is an operator, a bracket or the
    // end.
    std::string word() {
        blanks();
        size_t start = at;
        while (at < text.size() && (std::isalnum(static_cast<unsigned char>(text[at])) || text[at] == '_')) ++at;
        return text.substr(start, at - start);
    }
};

// term := number | name | lowest_bit(expression); expression := term {(+|-) term}.
// With no resolver the names are only checked for form.
class Evaluator {
public:
    Evaluator(const std::string& text, const NameResolver* names) : s_{text}, names_(names) {}

    // Runs the whole text through expression() and demands that nothing is left over: "1 2" gives
    // a value of 1 and is then refused at the 2. An error recorded anywhere wins over a value, and
    // the message quotes the full expression.
    std::optional<uint32_t> all(std::string& error) {
        std::optional<uint32_t> v = expression();
        if (v && !s_.done()) fail("unexpected '" + s_.text.substr(s_.at) + "'");
        if (!error_.empty()) {
            error = "\"" + s_.text + "\": " + error_;
            return std::nullopt;
        }
        return v;
    }

private:
    // Keeps the first reason, which lies closest to the real mistake; later calls while unwinding
    // don't replace it.
    void fail(const std::string& why) {
        if (error_.empty()) error_ = why;
    }

    // Works from left to right, so "8 - 2 + 1" is 7. The arithmetic is unsigned 32-bit and wraps:
    // "0 - 1" is 0xFFFFFFFF, not an error.
    std::optional<uint32_t> expression() {
        std::optional<uint32_t> value = term();
        while (value) {
            bool plus = s_.take('+');
            if (!plus && !s_.take('-')) break;
            std::optional<uint32_t> next = term();
            if (!next) return std::nullopt;
            value = plus ? *value + *next : *value - *next;
        }
        return value;
    }

    std::optional<uint32_t> term() {
        std::string w = s_.word();
        if (w.empty()) {
            fail(s_.done() ? "a value is missing at the end" : "a value is missing before '" + s_.text.substr(s_.at) + "'");
            return std::nullopt;
        }
        if (std::isdigit(static_cast<unsigned char>(w[0]))) return number(w);
        // Without a following bracket, lowest_bit is treated like any other name and goes on to
        // the resolver.
        if (w == "lowest_bit" && s_.take('(')) {
            std::optional<uint32_t> inner = expression();
            if (!inner) return std::nullopt;
            if (!s_.take(')')) {
                fail("lowest_bit( has no closing ')'");
                return std::nullopt;
            }
            // Zero has no lowest bit, so it is an error when names have real values. In a form
            // check each name stands for 1, so "lowest_bit(A - B)" comes to 0 there without being
            // wrong, and 0 is returned to let the check go on.
            if (*inner == 0) {
                if (names_ != nullptr) fail("lowest_bit of 0: no bit is set");
                return names_ != nullptr ? std::nullopt : std::optional<uint32_t>(0);
            }
            // Counts the zeros below the lowest set bit: for 0x28 (binary 101000) the result is 3.
            return uint32_t(std::countr_zero(*inner));
        }
        if (names_ == nullptr) return 1;  // any name will do for the form
        std::optional<uint32_t> v = (*names_)(w);
        if (!v) fail("no label or register " + w);
        return v;
    }

    // Base 0 lets the prefix choose the base: 0x10 is 16, 010 is 8 and 10 is 10. The end pointer
    // catches trailing letters as in 12ab, and the explicit limit is needed because strtoull
    // accepts 64-bit values.
    std::optional<uint32_t> number(const std::string& w) {
        errno = 0;
        char* end = nullptr;
        unsigned long long v = std::strtoull(w.c_str(), &end, 0);
        if (errno != 0 || *end != '\0' || v > 0xFFFFFFFFull) {
            fail(w + " is not a 32-bit number");
            return std::nullopt;
        }
        return uint32_t(v);
    }

    Scanner s_;
    const NameResolver* names_;
    std::string error_;
};

// ---- the [[host]] tables ----

using sim::line_of;
using sim::refuse;

// A value as the rules write it: a TOML integer, or a text holding an expression.
std::string value_text(const toml::node& n, const std::string& key) {
    // A plain integer is stored as decimal text so that numbers and expressions share one path
    // later; the Evaluator reads it back to the same value. An expression is checked for form
    // here, while the node is at hand to say where the mistake stands.
    if (std::optional<int64_t> v = n.value_exact<int64_t>()) {
        if (*v < 0 || *v > 0xFFFFFFFFll) refuse(n, key + " must be from 0 to 0xFFFFFFFF");
        return std::to_string(*v);
    }
    std::optional<std::string> text = n.value_exact<std::string>();
    if (!text) refuse(n, key + " must be a number or a text holding an expression");
    std::string why;
    if (!host_value_well_formed(*text, why)) refuse(n, key + " " + why);
    return *text;
}

uint32_t vector_of(const toml::node& n, const std::string& key) {
    std::optional<int64_t> v = n.value_exact<int64_t>();
    if (!v || *v < 0 || *v > 0xFFFFFFFFll) refuse(n, key + " must be a number from 0 to 0xFFFFFFFF");
    return uint32_t(*v);
}

// The entries of a table in the order they stand in the file.
std::vector<std::pair<std::string, const toml::node*>> in_file_order(const toml::table& t) {
    std::vector<std::pair<std::string, const toml::node*>> out;
    for (auto&& [k, v] : t) out.emplace_back(std::string(k.str()), &v);
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        auto pa = a.second->source().begin, pb = b.second->source().begin;
        return pa.line != pb.line ? pa.line < pb.line : pa.column < pb.column;
    });
    return out;
}

// Fills in rule.then from the word of a resume or end key. A resume word starting with a digit is
// refused, so an address can't pass as a label. Other words are stored as label names unchecked,
// because no listing is consulted here; HostSession::check looks them up later.
void set_then(HostRule& rule, const std::string& word, bool resume, const toml::node& at, const std::string& key) {
    if (resume) {
        if (word == "dsp") rule.then = HostRule::Then::resume_at_dsp;
        else if (word == "dsp+8" || word == "dsp + 8") rule.then = HostRule::Then::resume_past_dsp;
        else if (!word.empty() && !std::isdigit(static_cast<unsigned char>(word[0]))) {
            rule.then = HostRule::Then::resume_at_label;
            rule.resume_label = word;
        } else {
            refuse(at, key + " must be a label, \"dsp\" or \"dsp+8\"");
        }
    } else if (word == "success") {
        rule.then = HostRule::Then::end_success;
    } else if (word == "failure") {
        rule.then = HostRule::Then::end_failure;
    } else {
        refuse(at, key + " must be \"success\" or \"failure\"");
    }
}

// Builds one rule from one host table. The order of keys in the table doesn't matter, but exactly
// one matching key and exactly one of resume and end must be there; fields whose keys are absent
// keep HostRule's defaults.
HostRule read_rule(const toml::table& t, const std::string& name) {
    static const std::vector<std::string> keys = {"on_int", "on_int_masked", "on_stop", "at_label", "write",
                                                  "patch",  "resume",        "end",     "max"};
    HostRule rule;
    rule.origin = name + ":" + std::to_string(line_of(t));
    sim::refuse_unknown_keys(t, "host", keys);
    int matches = int(t.contains("on_int")) + int(t.contains("on_int_masked")) + int(t.contains("on_stop"));
    if (matches != 1) refuse(t, "host needs one of on_int, on_int_masked or on_stop");
    // The default match kind and all-ones mask already mean an exact vector match, so storing the
    // vector is enough.
    if (const toml::node* n = t.get("on_int")) rule.vector = vector_of(*n, "host.on_int");
    if (const toml::node* n = t.get("on_int_masked")) {
        const toml::table* m = n->as_table();
        if (m == nullptr || !m->contains("value") || !m->contains("mask") || m->size() != 2)
            refuse(*n, "host.on_int_masked must be { value = N, mask = M }");
        rule.match = HostRule::Match::interrupt_masked;
        rule.vector = vector_of(*m->get("value"), "host.on_int_masked.value");
        rule.mask = vector_of(*m->get("mask"), "host.on_int_masked.mask");
        // Drops the value's bits outside the mask, because matching compares the masked DSPS with
        // this field. With value 0x12FF and mask 0xFF00 it becomes 0x1200; left at 0x12FF, no
        // vector could ever equal it.
        rule.vector &= rule.mask;
    }
    if (const toml::node* n = t.get("on_stop")) {
        std::optional<std::string> cause = n->value_exact<std::string>();
        const auto& names = stop_cause::status_bits;
        auto found = std::find_if(std::begin(names), std::end(names),
                                  [&](const StopCauseName& c) { return cause && *cause == c.name; });
        if (found == std::end(names)) {
            std::vector<std::string_view> words;
            for (const StopCauseName& c : names) words.push_back(c.name);
            refuse(*n, "host.on_stop must be one of " + sim::word_list(words, true));
        }
        rule.match = HostRule::Match::stop_cause;
        rule.cause = *found;
    }
    if (const toml::node* n = t.get("at_label")) {
        std::optional<std::string> label = n->value_exact<std::string>();
        if (!label || label->empty()) refuse(*n, "host.at_label must be a label's name");
        rule.at_label = *label;
    }
    if (const toml::node* n = t.get("write")) {
        const toml::table* w = n->as_table();
        if (w == nullptr) refuse(*n, "host.write must be a table: { REGISTER = value, ... }");
        for (auto& [reg, value] : in_file_order(*w)) rule.writes.emplace_back(reg, value_text(*value, "host.write." + reg));
    }
    if (const toml::node* n = t.get("patch")) {
        const toml::array* list = n->as_array();
        if (list == nullptr) refuse(*n, "host.patch must be a list: [ { at = ..., value = ... }, ... ]");
        for (const toml::node& p : *list) {
            const toml::table* e = p.as_table();
            if (e == nullptr || !e->contains("at") || !e->contains("value") || e->size() != 2)
                refuse(p, "every host.patch must be { at = address, value = word }");
            rule.patches.emplace_back(value_text(*e->get("at"), "host.patch.at"),
                                      value_text(*e->get("value"), "host.patch.value"));
        }
    }
    // The two are equal when both keys are present or both are absent, so one test refuses either
    // case.
    if (t.contains("resume") == t.contains("end")) refuse(t, "host needs one of resume or end");
    for (const char* key : {"resume", "end"}) {
        const toml::node* n = t.get(key);
        if (n == nullptr) continue;
        std::optional<std::string> word = n->value_exact<std::string>();
        if (!word) refuse(*n, std::string("host.") + key + " must be a text");
        set_then(rule, *word, std::string(key) == "resume", *n, std::string("host.") + key);
    }
    if (const toml::node* n = t.get("max")) {
        std::optional<int64_t> v = n->value_exact<int64_t>();
        if (!v || *v < 1 || *v > 1'000'000'000) refuse(*n, "host.max must be a whole number from 1 to 1000000000");
        rule.max = uint32_t(*v);
    }
    return rule;
}

} // namespace

// Accepts any name, known or not; whether names exist is settled once a resolver is given.
bool host_value_well_formed(const std::string& expression, std::string& error) {
    return Evaluator(expression, nullptr).all(error).has_value();
}

std::optional<uint32_t> evaluate_host_value(const std::string& expression, const NameResolver& names,
                                            std::string& error) {
    return Evaluator(expression, &names).all(error);
}

namespace {

// A program named in a bus description: beside the file, unless its path is absolute.
std::string beside(const std::string& file, const std::string& program) {
    if (!program.empty() && program[0] == '/') return program;
    size_t slash = file.rfind('/');
    return slash == std::string::npos ? program : file.substr(0, slash + 1) + program;
}

// A single [host] table names a program and returns before any rule is read; an array of [[host]]
// tables is not a table itself, so as_table gives null and the rules are read instead. A setup
// thus never holds both.
HostSetup read_setup(const toml::table& root, const std::string& name) {
    HostSetup setup;
    const toml::node* host = root.get("host");
    if (const toml::table* program = host != nullptr ? host->as_table() : nullptr) {
        sim::refuse_unknown_keys(*program, "host", std::array{"program"});
        const toml::node* path = program->get("program");
        std::optional<std::string> text = path != nullptr ? path->value_exact<std::string>() : std::nullopt;
        if (!text || text->empty()) refuse(path != nullptr ? *path : *host, "host.program must be a Lua file's name");
        setup.program = beside(name, *text);
        return setup;
    }
    for (const toml::table* h : sim::tables(host, "host")) setup.rules.push_back(read_rule(*h, name));
    return setup;
}

} // namespace

std::optional<HostSetup> parse_host_setup(const std::string& text, const std::string& name, std::string& error) {
    return sim::read_toml(text, name, error, [&](const toml::table& root) { return read_setup(root, name); });
}

// Passes on the rules alone: a description whose [host] table names a program gives an empty list
// here, not an error.
std::optional<std::vector<HostRule>> parse_host_rules(const std::string& text, const std::string& name,
                                                      std::string& error) {
    std::optional<HostSetup> setup = parse_host_setup(text, name, error);
    if (!setup) return std::nullopt;
    return setup->rules;
}

std::optional<HostSetup> read_host_setup(const std::string& path, std::string& error) {
    std::optional<std::string> text = sim::read_bus_file(path, error);
    if (!text) return std::nullopt;
    return parse_host_setup(*text, path, error);
}

std::optional<std::vector<HostRule>> read_host_rules(const std::string& path, std::string& error) {
    std::optional<HostSetup> setup = read_host_setup(path, error);
    if (!setup) return std::nullopt;
    return setup->rules;
}

std::optional<HostRule> parse_on_int_flag(const std::string& text, std::string& error) {
    HostRule rule;
    rule.origin = "--on-int " + text;
    // The colon is sought from the equals sign on. In "0xff01=resume:wait" they stand at 6 and 13,
    // which splits the text into 0xff01, resume and wait.
    size_t equals = text.find('='), colon = text.find(':', equals == std::string::npos ? 0 : equals);
    auto bad = [&] {
        error = "--on-int " + text + ": must be VECTOR=resume:LABEL, resume:dsp, resume:dsp+8, end:success or end:failure";
        return std::nullopt;
    };
    if (equals == std::string::npos || colon == std::string::npos) return bad();
    std::string vector = text.substr(0, equals), action = text.substr(equals + 1, colon - equals - 1),
                word = text.substr(colon + 1);
    errno = 0;
    char* end = nullptr;
    unsigned long long v = std::strtoull(vector.c_str(), &end, 0);
    // The first character must be a digit because strtoull by itself would skip leading blanks and
    // accept a minus sign, turning "-1" into a huge value.
    if (vector.empty() || !std::isdigit(static_cast<unsigned char>(vector[0])) || *end != '\0' || errno != 0 ||
        v > 0xFFFFFFFFull)
        return bad();
    rule.vector = uint32_t(v);
    if (action != "resume" && action != "end") return bad();
    if (action == "resume") {
        if (word == "dsp") rule.then = HostRule::Then::resume_at_dsp;
        else if (word == "dsp+8") rule.then = HostRule::Then::resume_past_dsp;
        else if (!word.empty() && (std::isalpha(static_cast<unsigned char>(word[0])) || word[0] == '_')) {
            rule.then = HostRule::Then::resume_at_label;
            rule.resume_label = word;
        } else {
            return bad();
        }
    } else if (word == "success") {
        rule.then = HostRule::Then::end_success;
    } else if (word == "failure") {
        rule.then = HostRule::Then::end_failure;
    } else {
        return bad();
    }
    return rule;
}

} // namespace zintu
