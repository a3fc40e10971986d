#pragma once
// What the Lua host's state and its API functions share (host/lua_host.cpp,
// host/lua_host_api.cpp): the answer being given, the timers, the bounds' counters.
#include <lua.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include "host/lua_host.h"

namespace zintu {

struct LuaHost::State {
    lua_State* L = nullptr;
    std::string path;
    std::string origin;   // "host FILE"
    int chunk_ref = LUA_NOREF;

    // The bounds.
    size_t allocated = 0;
    bool refused = false;      // an allocation past the bound was refused in this call
    char refused_where[256] = "";
    uint64_t instructions = 0;  // in this call
    const char* handler = "";   // the handler running, for the messages

    // The call's answer, and what resume_here resumes at.
    HostAnswer answer;
    const char* answered = nullptr;  // the function that gave it

    uint64_t now = 0;  // microseconds of the chip's time since the start
    uint32_t relocated_by = 0;  // script.relocate's distance: added to every address in the image
    struct Timer {
        uint64_t due, id;
        int function_ref;
        int line;  // where the function was defined
    };
    std::vector<Timer> timers;
    uint64_t next_timer_id = 1;
};

// The state of the host the Lua state belongs to.
LuaHost::State& host_state(lua_State* L);

// Opens the host's API (reg, mem, script, resume, resume_here, idle, finish, after_us,
// cancel, log) in the global table.
void open_host_api(lua_State* L);

} // namespace zintu
