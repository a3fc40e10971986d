/*
 * Runs a Lua host program within bounds and turns what its handlers do into a HostAnswer.
 * LuaHost::load compiles the source in a sandbox; prepare then runs the main chunk, which defines
 * the handlers that start and at_stop look for, so it has to come first. Each of these goes
 * through the protected `call`, which resets the per-call part of State, runs a C function in Lua
 * and takes the answer that the API functions left in State. Allocator, hook and API reach State
 * by pointer, so it keeps one address until lua_close.
 */
#include "host/lua_host.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/lua_host_state.h"
#include "platform/bounded_read.h"

namespace zintu {

namespace {

using State = LuaHost::State;

constexpr int hook_step = 1000;  // Lua instructions between two looks at the bound

// What names a table or a function in text (tostring, log, print) is the order it was
// first named in, not its address, which differs from run to run.
//
// What `pairs` walks in a fixed order (numbers, then strings, then booleans, each
// ascending; other keys last), so a program that acts while it walks a table acts the
// same way every run: the order of `next` follows the strings' hashes, whose seed
// differs from process to process.
constexpr const char* prelude = R"lua(
local next, type, sort, getmetatable = next, type, table.sort, getmetatable
local rank = { number = 1, string = 2, boolean = 3 }
local function before(a, b)
  local ra, rb = rank[type(a)] or 4, rank[type(b)] or 4
  if ra ~= rb then return ra < rb end
  if ra == 3 then return not a and b end
  if ra == 4 then return false end
  return a < b
end
function pairs(t)
  local meta = getmetatable(t)
  if meta ~= nil and type(meta) == "table" and meta.__pairs ~= nil then return meta.__pairs(t) end
  if type(t) ~= "table" then error("bad argument #1 to 'pairs' (table expected, got " .. type(t) .. ")", 2) end
  local keys = {}
  for k in next, t do keys[#keys + 1] = k end
  sort(keys, before)
  local i = 0
  return function()
    i = i + 1
    local k = keys[i]
    if k == nil then return nil end
    return k, t[k]
  end, t, nil
end
local raw_tostring, named, count = tostring, setmetatable({}, { __mode = "k" }), 0
local by_address = { table = true, ["function"] = true, thread = true, userdata = true }
function tostring(v)
  local meta = getmetatable(v)
  if by_address[type(v)] and not (type(meta) == "table" and (meta.__tostring or meta.__name)) then
    local n = named[v]
    if n == nil then
      count = count + 1
      n = count
      named[v] = n
    end
    return type(v) .. ": #" .. n
  end
  return raw_tostring(v)
end
)lua";

// Walks the stack from the innermost level outwards and keeps the first place that has a line
// number, passing over C functions, which have none. L is still null while lua_newstate makes its
// first allocations.
void note_refusal(State& s) {
    s.refused = true;
    if (s.L == nullptr) return;
    lua_Debug ar;
    for (int level = 0; lua_getstack(s.L, level, &ar) != 0; ++level) {
        if (lua_getinfo(s.L, "Sl", &ar) != 0 && ar.currentline > 0) {
            std::snprintf(s.refused_where, sizeof s.refused_where, "%s:%d", ar.short_src, ar.currentline);
            return;
        }
    }
}

// Lua's allocator with the program's bound; shrinking and freeing always succeed.
void* bounded_alloc(void* ud, void* block, size_t old_size, size_t new_size) {
    State& s = *static_cast<State*>(ud);
    // For a new block Lua passes a null pointer and puts a type code in old_size, which must not
    // count as bytes held.
    size_t held = block != nullptr ? old_size : 0;
    if (new_size == 0) {
        std::free(block);
        s.allocated -= held;
        return nullptr;
    }
    // With 60 MiB allocated, growing a block from 3 to 8 MiB would make 65 MiB and is refused. Lua
    // then collects garbage and tries once more before it raises LUA_ERRMEM.
    if (new_size > held && s.allocated - held + new_size > LuaHost::memory_bound) {
        note_refusal(s);
        return nullptr;
    }
    void* grown = std::realloc(block, new_size);
    // A failed realloc leaves the old block valid, so `allocated` keeps its value.
    if (grown == nullptr) return nullptr;
    s.allocated = s.allocated - held + new_size;
    return grown;
}

// Every hook_step instructions: a handler past the bound is stopped where it stands.
void count_hook(lua_State* L, lua_Debug* ar) {
    State& s = host_state(L);
    s.instructions += hook_step;
    // The bound itself still passes: the error comes at the 10,001st look, with the count at
    // 10,001,000. The count is not lowered, so a program that catches the error with pcall meets
    // it again at the next look.
    if (s.instructions <= LuaHost::instruction_bound) return;
    lua_getinfo(L, "Sl", ar);
    lua_pushfstring(L, "%s:%d: runs past %d Lua instructions (a loop that never ends?)", ar->short_src,
                    ar->currentline, int(LuaHost::instruction_bound));
    lua_error(L);
}

// load with text chunks only.
int text_load(lua_State* L) {
    size_t size = 0;
    const char* chunk = luaL_checklstring(L, 1, &size);
    const char* name = luaL_optstring(L, 2, "=(load)");
    if (luaL_loadbufferx(L, chunk, size, name, "t") != LUA_OK) {
        // The nil goes below the message, so the program gets nil and the message instead of a
        // raised error.
        lua_pushnil(L);
        lua_insert(L, -2);
        return 2;
    }
    // Argument 4 replaces the chunk's first upvalue, its _ENV; when it is absent or nil the chunk
    // keeps the globals. Argument 3, the mode, is not read.
    if (!lua_isnoneornil(L, 4)) {
        lua_pushvalue(L, 4);
        if (lua_setupvalue(L, -2, 1) == nullptr) lua_pop(L, 1);
    }
    return 1;
}

void remove_field(lua_State* L, const char* table, const char* field) {
    if (table != nullptr) lua_getglobal(L, table);
    else lua_pushglobaltable(L);
    lua_pushnil(L);
    lua_setfield(L, -2, field);
    lua_pop(L, 1);
}

// The libraries a host may use, without what reads the world or loads binary code.
int open_sandbox(lua_State* L) {
    const luaL_Reg libraries[] = {{LUA_GNAME, luaopen_base},     {LUA_STRLIBNAME, luaopen_string},
                                  {LUA_TABLIBNAME, luaopen_table}, {LUA_MATHLIBNAME, luaopen_math},
                                  {LUA_UTF8LIBNAME, luaopen_utf8}};
    for (const luaL_Reg& library : libraries) {
        luaL_requiref(L, library.name, library.func, 1);
        lua_pop(L, 1);
    }
    for (const char* name : {"dofile", "loadfile", "collectgarbage"}) remove_field(L, nullptr, name);
    remove_field(L, LUA_MATHLIBNAME, "random");
    remove_field(L, LUA_MATHLIBNAME, "randomseed");
    remove_field(L, LUA_STRLIBNAME, "dump");
    lua_pushcfunction(L, text_load);
    lua_setglobal(L, "load");
    // The prelude runs last because it takes next, table.sort and the raw tostring from the opened
    // libraries before it replaces the global pairs and tostring.
    open_host_api(L);
    if (luaL_loadbufferx(L, prelude, std::strlen(prelude), "=prelude", "t") != LUA_OK) return lua_error(L);
    lua_call(L, 0, 0);
    return 0;
}

// "FILE:LINE: what" with the handler put after the place: "FILE:LINE: on_stop: what".
std::string error_text(const State& s, int status, const char* message) {
    if (status == LUA_ERRMEM)
        return std::string(s.refused_where[0] != '\0' ? s.refused_where : s.path.c_str()) + ": " + s.handler +
               ": holds more than " + std::to_string(LuaHost::memory_bound >> 20) + " MiB";
    std::string text = message != nullptr ? message : "an error without a message";
    // In "a.lua:12: bad" the first colon is at 5 and the next ": " at 8, with only digits between,
    // so the handler goes in at 10: "a.lua:12: on_stop: bad". Without such a place the path and
    // the handler are put in front of the whole text.
    size_t colon = text.find(':');
    size_t second = colon == std::string::npos ? colon : text.find(": ", colon + 1);
    bool placed = second != std::string::npos && second > colon + 1 &&
                  std::all_of(text.begin() + long(colon) + 1, text.begin() + long(second),
                              [](char c) { return c >= '0' && c <= '9'; });
    if (!placed) return s.path + ": " + s.handler + ": " + text;
    return text.substr(0, second + 2) + s.handler + ": " + text.substr(second + 2);
}

std::optional<std::string> read_program(const std::string& path, std::string& error) {
    std::string text;
    if (std::string why = read_bounded_file(path, LuaHost::largest_program, text); !why.empty()) {
        error = path + ": " + why;
        return std::nullopt;
    }
    return text;
}

struct Call {
    const char* name;
    int (*body)(lua_State*);  // run protected; what it needs is in the State
    const HostStop* stop = nullptr;
};

// Pushes the stop as the table on_stop takes.
void push_stop(lua_State* L, const HostStop& stop) {
    lua_createtable(L, 0, 9);
    auto field = [L](const char* name, lua_Integer value) {
        lua_pushinteger(L, value);
        lua_setfield(L, -2, name);
    };
    field("number", stop.number);
    field("dstat", stop.dstat);
    field("sstat0", stop.sstat0);
    field("dsps", stop.dsps);
    field("dsp", stop.dsp);
    // A stop without a line or a vector leaves the key out, so the program reads nil.
    if (stop.line != 0) field("line", stop.line);
    if (stop.vector) field("vector", *stop.vector);
    lua_createtable(L, int(stop.causes.size()), int(stop.causes.size()));
    // Each cause goes in as a list element and as a key: with "parity" first, causes[1] is
    // "parity" and causes.parity is true.
    for (size_t k = 0; k < stop.causes.size(); ++k) {
        lua_pushstring(L, stop.causes[k].c_str());
        lua_rawseti(L, -2, lua_Integer(k + 1));
        lua_pushboolean(L, 1);
        lua_setfield(L, -2, stop.causes[k].c_str());
    }
    lua_setfield(L, -2, "causes");
}

// The global function `name`, or nothing (false) when the program defines none.
bool push_handler(lua_State* L, const char* name) {
    lua_getglobal(L, name);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    // A global of another type is an error, not a missing handler. The function raising it is C
    // and has no line, so error_text supplies the path.
    if (!lua_isfunction(L, -1)) luaL_error(L, "%s is a %s, not a function", name, luaL_typename(L, -1));
    return true;
}

int run_main_chunk(lua_State* L) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, host_state(L).chunk_ref);
    lua_call(L, 0, 0);
    return 0;
}

int run_on_start(lua_State* L) {
    if (push_handler(L, "on_start")) lua_call(L, 0, 0);
    return 0;
}

int run_on_stop(lua_State* L) {
    // Points to the local copy in at_stop, which outlives the protected call.
    const HostStop& stop = *static_cast<const HostStop*>(lua_touserdata(L, 1));
    if (!push_handler(L, "on_stop")) return 0;
    push_stop(L, stop);
    lua_call(L, 1, 0);
    return 0;
}

int run_timer(lua_State* L) {
    int ref = int(lua_tointeger(L, 1));
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    // Freed before the call, so the reference is gone even when the function raises; the value on
    // the stack keeps the function alive meanwhile.
    luaL_unref(L, LUA_REGISTRYINDEX, ref);
    lua_call(L, 0, 0);
    return 0;
}

} // namespace

// The pointer sits in the extra space Lua reserves with each state; load stores it before a hook
// or an API function can run.
LuaHost::State& host_state(lua_State* L) { return **static_cast<State**>(lua_getextraspace(L)); }

LuaHost::LuaHost(std::unique_ptr<State> state) : s_(std::move(state)) {}

LuaHost::~LuaHost() {
    // lua_close frees its blocks through bounded_alloc, which writes to State, so it has to run
    // before s_ is destroyed.
    if (s_->L != nullptr) lua_close(s_->L);
}

std::unique_ptr<LuaHost> LuaHost::load(const std::string& path, std::string& error) {
    std::optional<std::string> text = read_program(path, error);
    if (!text) return nullptr;
    auto state = std::make_unique<State>();
    state->path = path;
    state->origin = "host " + path;
    // The allocator keeps this raw pointer; moving the unique_ptr into the host below does not
    // move the State itself.
    lua_State* L = lua_newstate(bounded_alloc, state.get());
    if (L == nullptr) {
        error = path + ": no memory for the program";
        return nullptr;
    }
    *static_cast<State**>(lua_getextraspace(L)) = state.get();
    state->L = L;
    // From here on the host's destructor closes the Lua state on every early return.
    std::unique_ptr<LuaHost> host(new LuaHost(std::move(state)));
    // A hook set on this one thread is enough, as the sandbox opens no coroutine library to make
    // others.
    lua_sethook(L, count_hook, LUA_MASKCOUNT, hook_step);
    host->s_->handler = "the set-up";
    lua_pushcfunction(L, open_sandbox);
    if (lua_pcall(L, 0, 0, 0) != LUA_OK) {
        error = path + ": the host's libraries cannot be opened: " + std::string(lua_tostring(L, -1));
        return nullptr;
    }
    // The "@" marks the name as a file, so Lua starts its messages with path and line, the form
    // error_text looks for.
    std::string chunk_name = "@" + path;
    if (luaL_loadbufferx(L, text->data(), text->size(), chunk_name.c_str(), "t") != LUA_OK) {
        const char* message = lua_tostring(L, -1);
        error = message != nullptr ? message : path + ": cannot be compiled";
        return nullptr;
    }
    // Takes the compiled chunk off the stack and keeps it in the registry; none of it has run yet.
    host->s_->chunk_ref = luaL_ref(L, LUA_REGISTRYINDEX);
    return host;
}

namespace {

// A protected call of one handler; its answer, or the failure naming file, line and handler.
HostAnswer call(State& s, const char* handler, lua_CFunction body, void* argument = nullptr, lua_Integer number = 0) {
    s.answer = HostAnswer{};
    s.answer.origin = s.origin;
    s.answered = nullptr;
    s.instructions = 0;
    s.refused = false;
    s.refused_where[0] = '\0';
    s.handler = handler;
    lua_State* L = s.L;
    lua_pushcfunction(L, body);
    if (argument != nullptr) lua_pushlightuserdata(L, argument);
    else lua_pushinteger(L, number);
    int status = lua_pcall(L, 1, 0, 0);
    if (status != LUA_OK) {
        // A failure drops any answer the handler had already given but keeps its log, so lines
        // written before the error still reach the caller.
        std::vector<std::string> log = std::move(s.answer.log);
        s.answer = HostAnswer{};
        s.answer.origin = s.origin;
        s.answer.log = std::move(log);
        s.answer.what = HostAnswer::What::failed;
        // The text is copied before the pop, after which Lua may collect the message.
        s.answer.text = error_text(s, status, lua_tostring(L, -1));
        lua_pop(L, 1);
    }
    return std::move(s.answer);
}

} // namespace

std::optional<HostProblem> LuaHost::prepare() {
    HostAnswer a = call(*s_, "the main chunk", run_main_chunk);
    if (a.what == HostAnswer::What::failed) return HostProblem{a.text, true};
    // The answering functions set `answered` before `what`, so the name is not null here. Setting
    // timers is no answer and is allowed in the main chunk.
    if (a.what != HostAnswer::What::none)
        return HostProblem{s_->path + ": the main chunk answers (" + std::string(s_->answered) +
                               "): only on_start, on_stop and timers answer",
                           true};
    return std::nullopt;
}

HostAnswer LuaHost::start() { return call(*s_, "on_start", run_on_start); }

HostAnswer LuaHost::at_stop(const HostStop& stop) {
    // Set before the handler runs, because after_us adds its delay to this time.
    s_->now = stop.time_us;
    HostStop copy = stop;
    return call(*s_, "on_stop", run_on_stop, &copy);
}

std::optional<uint64_t> LuaHost::next_timer() const {
    // Without timers the result stays empty, since 0 would be a possible due time.
    std::optional<uint64_t> next;
    for (const State::Timer& t : s_->timers)
        if (!next || t.due < *next) next = t.due;
    return next;
}

// Each timer due fires in the order of its time (then of its setting) until one answers.
HostAnswer LuaHost::timers_due(uint64_t now) {
    // Timers set by a handler count from here, not from when the fired one was due: at 120,
    // after_us(50) in a timer due at 100 gives 170.
    s_->now = now;
    std::vector<std::string> log;
    for (;;) {
        // The vector is unsorted, and each round searches anew because the handler may have set or
        // cancelled timers. Of two due at 500, the one with the lower id goes first.
        auto due = std::min_element(s_->timers.begin(), s_->timers.end(), [](const State::Timer& a, const State::Timer& b) {
            return a.due != b.due ? a.due < b.due : a.id < b.id;
        });
        if (due == s_->timers.end() || due->due > now) break;
        // Copied and erased before the call, since the handler may change the vector and
        // invalidate `due`.
        State::Timer timer = *due;
        s_->timers.erase(due);
        // State keeps only a pointer to this name, so the string must live until `call` returns.
        std::string handler = "the timer of line " + std::to_string(timer.line);
        HostAnswer a = call(*s_, handler.c_str(), run_timer, nullptr, timer.function_ref);
        log.insert(log.end(), a.log.begin(), a.log.end());
        // Lines from timers that gave no answer are put in front, so the result holds the log in
        // firing order. After an answer or a failure, other due timers stay in the vector for the
        // next call.
        a.log = std::move(log);
        if (a.what != HostAnswer::What::none) return a;
        log = std::move(a.log);
    }
    HostAnswer none;
    none.origin = s_->origin;
    none.log = std::move(log);
    return none;
}

} // namespace zintu
