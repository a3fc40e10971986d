#include "host/debugger_host.h"

#include <cstdio>
#include <memory>

#include "debug/run_core.h"
#include "debug/stop_analysis.h"
#include "host/host_machine.h"
#include "host/lua_host.h"
#include "host/host_stop.h"
#include "listing/loader.h"

namespace zintu {

namespace {

constexpr size_t line_width = 80;  // the bottom row

struct DebuggerHost {
    std::string path;
    std::unique_ptr<LuaHost> program;  // for the loaded listing
    bool fresh = true;                 // a listing was loaded since: make the program again
    bool started = false;              // on_start has run for this load
    std::string failure;               // why the program stopped answering
    bool failure_shown = false;        // ... said once, at the stop after it
    int stops = 0;
};

std::unique_ptr<DebuggerHost> debugger_host;

[[maybe_unused]] const bool made_again_by_a_load = on_listing_replaced([] {
    if (debugger_host) debugger_host->fresh = true;
});

// The program's file by its own name: the bottom row has room for little else.
std::string short_place(const DebuggerHost& h, const std::string& why) {
    size_t slash = h.path.rfind('/');
    if (slash == std::string::npos || why.rfind(h.path, 0) != 0) return why;
    return h.path.substr(slash + 1) + why.substr(h.path.size());
}

void fail(DebuggerHost& h, const std::string& why) {
    h.program.reset();
    h.failure = "host failed: " + short_place(h, why);
    h.failure_shown = false;
}

void make_ready(DebuggerHost& h) {
    if (!h.fresh) return;
    h.fresh = false;
    h.started = false;
    h.stops = 0;
    h.failure.clear();
    h.failure_shown = false;
    std::string error;
    h.program = LuaHost::load(h.path, error);
    if (!h.program) return fail(h, error);
    if (std::optional<HostProblem> problem = h.program->prepare()) fail(h, problem->text);
}

void before_start() {
    DebuggerHost& h = *debugger_host;
    make_ready(h);
    if (h.started || !h.program) return;
    h.started = true;
    HostAnswer a = h.program->start();
    if (a.what == HostAnswer::What::failed) fail(h, a.text);
    else if (a.what == HostAnswer::What::resume) host_machine::load_dsp(a.resume_at);
}

std::string answer_line(const HostAnswer& a) {
    char where[48];
    std::string line;
    switch (a.what) {
    case HostAnswer::What::resume:
        host_machine::load_dsp(a.resume_at);
        std::snprintf(where, sizeof where, "0x%08x", a.resume_at);
        line = "host: resumed at " + (a.resume_name.empty() ? std::string(where) : a.resume_name);
        break;
    case HostAnswer::What::idle: line = "host: idle, the chip stays halted"; break;
    case HostAnswer::What::finish:
        line = std::string("host: finished in ") + (a.success ? "success" : "failure") + (a.text.empty() ? "" : ": " + a.text);
        break;
    default: break;
    }
    for (const std::string& logged : a.log) line += (line.empty() ? "host: " : "; ") + logged;
    return line;
}

std::string cut_to_the_row(const std::string& line) { return line.size() > line_width ? line.substr(0, line_width) : line; }

std::string answer_stop(const StopReport& report) {
    DebuggerHost& h = *debugger_host;
    make_ready(h);
    if (h.program) {
        HostAnswer a = h.program->at_stop(host_stop_of(report, ++h.stops, 0));
        if (a.what != HostAnswer::What::failed) return cut_to_the_row(answer_line(a));
        fail(h, a.text);
    }
    if (h.failure_shown) return {};
    h.failure_shown = true;
    return cut_to_the_row(h.failure);
}

} // namespace

bool install_debugger_host(const std::string& path, std::string& error) {
    if (!LuaHost::load(path, error)) return false;
    debugger_host = std::make_unique<DebuggerHost>();
    debugger_host->path = path;
    set_start_observer(before_start);
    set_stop_answerer(answer_stop);
    return true;
}

void remove_debugger_host() {
    set_start_observer(nullptr);
    set_stop_answerer(nullptr);
    debugger_host.reset();
}

} // namespace zintu
