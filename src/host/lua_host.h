#pragma once
// A host program in Lua: the functions a run calls (on_start, on_stop(stop), the
// timers of after_us) answer like a driver's interrupt handlers, through the tables
// reg, mem and script and the answers resume, resume_here, idle and finish.
//
// The program runs in a sandbox: only the base, string, table, math (without random)
// and utf8 libraries, no binary chunks, no clock and no randomness, and `pairs` walks
// numbers, then strings, in order, so the same run always gives the same result. A
// handler that runs past `instruction_bound` Lua instructions, a program that holds
// more than `memory_bound` bytes, and a Lua error end the run with the file, the line
// and the handler named (HostAnswer::What::failed).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "host/host.h"

namespace zintu {

class LuaHost : public Host {
public:
    static constexpr uint64_t instruction_bound = 10'000'000;  // per call of a handler
    static constexpr size_t memory_bound = size_t(64) << 20;
    static constexpr uint64_t largest_program = uint64_t(4) << 20;  // bytes of source

    // Reads and compiles the program; nullptr with "FILE:LINE: what" (a syntax error)
    // or "FILE: why" (a file that cannot be read) in `error`.
    static std::unique_ptr<LuaHost> load(const std::string& path, std::string& error);
    ~LuaHost() override;
    LuaHost(const LuaHost&) = delete;
    LuaHost& operator=(const LuaHost&) = delete;

    // Runs the program's main chunk (its definitions), with the listing loaded.
    std::optional<HostProblem> prepare() override;
    HostAnswer start() override;
    HostAnswer at_stop(const HostStop& stop) override;
    std::optional<uint64_t> next_timer() const override;
    HostAnswer timers_due(uint64_t now) override;

    struct State;

private:
    explicit LuaHost(std::unique_ptr<State> state);
    std::unique_ptr<State> s_;
};

} // namespace zintu
