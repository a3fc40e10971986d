#pragma once
// The [[host]] rules as a host (host/host.h): at each stop the first rule that matches
// (batch/host_rules.h) writes its registers and patches memory through the host's one
// way onto the machine (host/host_machine.h), then resumes the script or ends the run.
// Beside it, how the batch run takes any host's answers: the report lines, the trace
// notes and the chip started again.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "batch/host_rules.h"
#include "host/host.h"

namespace zintu {

class HostSession : public Host {
public:
    HostSession(std::vector<HostRule> rules, std::string listing_name)
        : rules_(std::move(rules)), fired_(rules_.size(), 0), listing_name_(std::move(listing_name)) {}

    // Every part of every rule, once the listing is loaded: its labels, its registers
    // and the names of its values. The problem names the rule's origin.
    std::optional<HostProblem> prepare() override;
    HostAnswer start() override { return {}; }
    // The first matching rule that has not fired its max, applied.
    HostAnswer at_stop(const HostStop& stop) override;

private:
    bool matches(const HostRule& rule, const HostStop& stop) const;
    void apply(const HostRule& rule, const HostStop& stop, HostAnswer& answer);
    std::optional<std::string> check(const HostRule& rule) const;

    std::vector<HostRule> rules_;
    std::vector<uint32_t> fired_;
    std::string listing_name_;  // for the messages
};

// The host of a batch run: its program (a Lua file) or else its rules; null for none.
// nullptr and `error` set when the program cannot be compiled ("FILE:LINE: what").
std::unique_ptr<Host> make_batch_host(const std::string& program, const std::vector<HostRule>& rules,
                                      const std::string& listing_name, std::string& error);

// How a run goes on after the host's answer. `finished` false: the chip runs (or
// stays halted, idle) and the run waits for its next stop. Otherwise `status` is the
// run's exit status when the host decided it, or unset when the host did not answer:
// the stop is the run's own end.
struct HostOutcome {
    bool finished = true;
    std::optional<int> status;
    std::string failure;  // a finish(false, text), or why the host failed
};

// Where the host's answers are told: the report's lines, stderr, the trace.
struct HostTelling {
    std::vector<std::string>& said;
    std::FILE* err;
    const std::function<void(const std::string&)>& note;
};

// The start: the host's on_start, then the chip started at `start` unless it said
// otherwise.
HostOutcome host_starts(Host& host, uint32_t start, const HostTelling& tell);
// One stop of a run: the stop and the answer added to the report ("Stop 3: ..." and
// "  rule bus.toml:12: resumed at ..."), told to the trace, and the chip started again
// when the host resumes it.
HostOutcome host_takes_stop(Host& host, const HostStop& stop, const HostTelling& tell);
// The host's timers due at `now` (microseconds since the start).
HostOutcome host_takes_timers(Host& host, uint64_t now, const HostTelling& tell);

} // namespace zintu
