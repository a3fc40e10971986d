#pragma once
// A host: the driver's side of a run. At the start and at each stop of the chip the
// run asks its host what to do, and the host answers as a driver's interrupt handler
// would: it may read and write registers and memory (host/host_machine.h, the one way
// a host acts on the machine), then resume the script somewhere, leave the chip
// halted until something happens (a reselection, a timer), or end the run. The
// [[host]] rules (batch/host_session.h) and a Lua host program (host/lua_host.h) are
// the two kinds; the batch runner and the debugger take either the same way.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zintu {

// What a host is told of a stop.
struct HostStop {
    int number = 0;         // from 1, each stop of the run
    uint64_t time_us = 0;   // the chip's time since the start
    uint8_t dstat = 0, sstat0 = 0;
    uint32_t dsps = 0, dsp = 0;
    uint16_t line = 0;                    // DSP's listing line, 0 for none
    std::optional<uint32_t> vector;       // the interrupt instruction's, when it raised the stop
    std::vector<std::string> causes;      // every cause by name (host/stop_cause_names.h)
};

// What a host answers.
struct HostAnswer {
    enum class What {
        none,     // nothing said: at a stop, the run ends there; at the start, the run starts as usual
        resume,   // DSP := resume_at, and the chip starts
        idle,     // the chip stays halted; the next stop is a reselection or a timer
        finish,   // the run ends, in success or not
        failed,   // the host itself failed (text says where and why)
    };
    What what = What::none;
    uint32_t resume_at = 0;
    std::string resume_name;  // the label resumed at, when one was named
    bool success = false;     // finish
    std::string text;         // finish: the host's words; failed: the error
    std::string origin;       // who answered: "rule bus.toml:12", "host read.lua"
    std::vector<std::string> log;  // what the host logged while it answered
};

// The error of a host that cannot be used (a syntax error, a rule naming what the
// listing lacks), found before the start.
struct HostProblem {
    std::string text;          // "FILE:LINE: what"
    bool host_failed = false;  // the host's own code failed (a Lua error), not its form
};

class Host {
public:
    virtual ~Host() = default;
    // Once the listing is loaded, before anything starts: every name the host needs is
    // checked. nullopt: ready.
    virtual std::optional<HostProblem> prepare() = 0;
    // Before the first start.
    virtual HostAnswer start() = 0;
    virtual HostAnswer at_stop(const HostStop& stop) = 0;
    // The earliest pending timer, in microseconds of the chip's time since the start.
    virtual std::optional<uint64_t> next_timer() const { return std::nullopt; }
    // The timers due at `now` fire, in order.
    virtual HostAnswer timers_due(uint64_t now) {
        (void)now;
        return {};
    }
};

} // namespace zintu
