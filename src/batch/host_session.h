#pragma once
// The host of a batch run at work: at each stop it finds the first rule that matches
// (batch/host_rules.h), applies its register writes and memory patches, and says how
// the run goes on. It works through the chip's registers and the hardware primitives
// only, on the loaded listing's labels, like any host program would.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "batch/host_rules.h"
#include "debug/stop_report.h"

namespace zintu {

class HostSession {
public:
    explicit HostSession(std::vector<HostRule> rules) : rules_(std::move(rules)), fired_(rules_.size(), 0) {}

    // Once the listing is loaded: every label a rule names must be one of its labels
    // (listing/symbols.h). The error names the rule's origin.
    bool check_labels(const std::string& listing_name, std::string& error);

    struct Decision {
        enum class What { no_rule, resume, end_success, end_failure, failed } what = What::no_rule;
        const HostRule* rule = nullptr;
        uint32_t resume_at = 0;
        std::string error;  // failed: a value that could not be computed
    };
    // The first matching rule that has not fired its max, applied, for the run core's
    // report of the stop (settled as the batch run settles it).
    Decision at_stop(const StopReport& stop);

    bool empty() const { return rules_.empty(); }

private:
    bool matches(const HostRule& rule, const StopReport& stop) const;
    bool apply(const HostRule& rule, const StopReport& stop, Decision& decision);

    std::vector<HostRule> rules_;
    std::vector<uint32_t> fired_;
};

// One stop of a run with a host: the stop and the rule that applies added to `said`
// ("Stop 3: ..." and "  rule bus.toml:12: resumed at ..."), the rule told to `note`
// (the trace), and the chip started again when the rule resumes it. `finished` is
// false while the run goes on; otherwise `status` is the run's exit status when a rule
// decided it (its end), or unset when no rule takes the stop: it is the run's own end.
struct HostOutcome {
    bool finished = true;
    std::optional<int> status;
};
HostOutcome host_takes_stop(HostSession& host, const StopReport& stop, int number,
                            std::vector<std::string>& said, std::FILE* err,
                            const std::function<void(const std::string&)>& note);

// A register by its name (any case): its index, or -1.
int register_index(const std::string& name);

} // namespace zintu
