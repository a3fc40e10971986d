#pragma once
// A host for batch runs: what a driver's host code does at the script's stops, written
// as rules. At each stop zintu-run takes the first rule that matches it (the interrupt
// vector exactly or under a mask, or the stop's cause; optionally only when DSP lies
// between a label and the next), applies its register writes and memory patches in
// order, then resumes the script or ends the run.
//
// Rules come from the bus description's [[host]] tables and from --on-int flags
// (`0xff01=resume:wait_reselect`, `0xff00=end:success`). Values are expressions:
// numbers, labels (their physical address), register names (their value), `+` and
// `-`, and `lowest_bit(x)` (the number of the lowest set bit, as hosts turn an ID bit
// into a target number); names are resolved when the rule applies.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "chip/stop_causes.h"

namespace zintu {

// The stop causes a rule can name are the status bits' (chip/stop_causes.h).
using StopCauseName = stop_cause::StatusBit;

struct HostRule {
    enum class Match { interrupt, interrupt_masked, stop_cause };
    enum class Then { resume_at_label, resume_at_dsp, resume_past_dsp, end_success, end_failure };

    std::string origin;                // "bus.toml:14" or "--on-int 0xff01=resume:wait"
    Match match = Match::interrupt;
    uint32_t vector = 0, mask = 0xFFFFFFFF;  // interrupt: (DSPS & mask) == vector
    StopCauseName cause{};
    std::string at_label;              // empty: anywhere
    std::vector<std::pair<std::string, std::string>> writes;   // register, value
    std::vector<std::pair<std::string, std::string>> patches;  // address, value (a 32-bit word)
    Then then = Then::resume_at_dsp;
    std::string resume_label;
    uint32_t max = 100;
};

// What a bus description says of its host: the [[host]] rules, or a [host] table's
// program = "FILE.lua" (beside the bus file unless its path is absolute).
struct HostSetup {
    std::vector<HostRule> rules;
    std::string program;
};
std::optional<HostSetup> read_host_setup(const std::string& path, std::string& error);
std::optional<HostSetup> parse_host_setup(const std::string& text, const std::string& name, std::string& error);

// The [[host]] tables of a bus description file; an error is "FILE:LINE: ...".
std::optional<std::vector<HostRule>> read_host_rules(const std::string& path, std::string& error);
std::optional<std::vector<HostRule>> parse_host_rules(const std::string& text, const std::string& name,
                                                      std::string& error);
// One --on-int flag's value: VECTOR=resume:LABEL|resume:dsp|resume:dsp+8|end:success|end:failure.
std::optional<HostRule> parse_on_int_flag(const std::string& text, std::string& error);

// A name's value (a label's address, a register's contents); nullopt: no such name.
using NameResolver = std::function<std::optional<uint32_t>(const std::string&)>;
// The value of an expression; nullopt with the reason in error.
std::optional<uint32_t> evaluate_host_value(const std::string& expression, const NameResolver& names,
                                            std::string& error);
// Whether an expression is well formed, before any name can be resolved.
bool host_value_well_formed(const std::string& expression, std::string& error);

} // namespace zintu
