// The host program's API. Lua raises its errors by a long jump, which skips C++
// destructors: a function here raises only while it holds no C++ object (names are
// looked up in expressions whose temporaries are gone before the check).
#include <cstdio>

#include "chip/register_table.h"
#include "host/host_machine.h"
#include "host/lua_host_state.h"
#include "host/script_symbols.h"

namespace zintu {

namespace {

using State = LuaHost::State;
namespace machine = host_machine;

// ---- reg ----

int register_argument(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    int index = machine::register_index(name);
    if (index < 0) return luaL_error(L, "no register %s", name);
    return index;
}

int reg_read(lua_State* L) {
    int index = register_argument(L);
    lua_pushinteger(L, machine::read_register(index));
    return 1;
}

int reg_write(lua_State* L) {
    int index = register_argument(L);
    lua_Integer value = luaL_checkinteger(L, 2);
    // The width is in bytes: width 1 gives 8 bits, so 255 passes while 256 >> 8 is 1 and is
    // refused. The test needs the full lua_Integer, as the cast below keeps only 32 bits.
    int bits = 8 * register_table[size_t(index)].width;
    if (value < 0 || (bits < 32 && value >> bits != 0) || value > 0xFFFFFFFF)
        return luaL_error(L, "%s takes %d bits: %I does not fit", lua_tostring(L, 1), bits, value);
    machine::write_register(index, uint32_t(value));
    return 0;
}

// ---- mem ----

uint32_t address_argument(lua_State* L, int at, lua_Integer length) {
    lua_Integer address = luaL_checkinteger(L, at);
    // The sign tests come first because the casts would turn -1 into a huge number. luaL_error
    // does not return, so callers get only an address whose whole range passed; 4 bytes at 1048574
    // would end two past the first MiB.
    if (address < 0 || length < 0 || !machine::in_memory(uint64_t(address), uint64_t(length)))
        luaL_error(L, "%I bytes at %I leave the PC's memory (the first MiB)", length, address);
    return uint32_t(address);
}

template <int bytes>
int mem_read_value(lua_State* L) {
    uint32_t address = address_argument(L, 1, bytes);
    lua_pushinteger(L, machine::read_value(address, bytes));
    return 1;
}

template <int bytes>
int mem_write_value(lua_State* L) {
    uint32_t address = address_argument(L, 1, bytes);
    lua_Integer value = luaL_checkinteger(L, 2);
    // For 4 bytes the shift is 32, which is valid because lua_Integer has 64 bits. Both arguments
    // are checked before the write, so an error leaves memory as it was.
    if (value < 0 || value >> (8 * bytes) != 0)
        return luaL_error(L, "%I does not fit in %d byte(s)", value, bytes);
    machine::write_value(address, uint32_t(value), bytes);
    return 0;
}

int mem_read(lua_State* L) {
    lua_Integer length = luaL_checkinteger(L, 2);
    // Checked before the buffer is sized, so a negative or oversized length never reaches the
    // allocation.
    uint32_t address = address_argument(L, 1, length);
    luaL_Buffer buffer;
    char* bytes = luaL_buffinitsize(L, &buffer, size_t(length));
    for (lua_Integer k = 0; k < length; ++k) bytes[k] = char(machine::read_value(address + uint32_t(k), 1));
    luaL_pushresultsize(&buffer, size_t(length));
    return 1;
}

int mem_write(lua_State* L) {
    size_t length = 0;
    const char* bytes = luaL_checklstring(L, 2, &length);
    uint32_t address = address_argument(L, 1, lua_Integer(length));
    // The whole range has passed by now, so a string that does not fit writes nothing. The cast to
    // uint8_t stops a byte such as 0x80 from being sign-extended where char is signed.
    for (size_t k = 0; k < length; ++k) machine::write_value(address + uint32_t(k), uint8_t(bytes[k]), 1);
    return 0;
}

// ---- script ----

// An address of the script image as it stands after script.relocate.
uint32_t where_now(lua_State* L, uint32_t address) {
    // The test takes the listing's address, not a moved one. The sum may wrap: for an image moved
    // from 0x10000 to 0x8000 the distance is 0xFFFF8000, and 0x10010 becomes 0x8010.
    return script_symbols::in_image(address) ? address + host_state(L).relocated_by : address;
}

int script_address(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    std::optional<uint32_t> at = script_symbols::address(name);
    if (!at) return luaL_error(L, "no label or definition %s in the listing", name);
    lua_pushinteger(L, where_now(L, *at));
    return 1;
}

// Copies the script's code area to `base` and adds the distance to every word that
// holds an address of the script itself, as a driver does that runs its script where
// it allocated it; labels and resumes then name the copy.
int script_relocate(lua_State* L) {
    lua_Integer base = luaL_checkinteger(L, 1);
    State& s = host_state(L);
    uint32_t from = script_symbols::image_start(), size = script_symbols::image_size();
    if (base < 0 || !machine::in_memory(uint64_t(base), size))
        return luaL_error(L, "relocate: %I bytes at %I leave the PC's memory", lua_Integer(size), base);
    // State holds a single distance, measured from the listing's place, so a second move is
    // refused. A move to the image's own start leaves it 0 and does not count.
    if (s.relocated_by != 0) return luaL_error(L, "relocate: the script was moved already");
    uint32_t distance = uint32_t(base) - from;
    {
        // The copy has to exist first: relocations() gives sites in the listing's image, and
        // adding the distance finds the same word in the copy, where it is corrected.
        machine::write_bytes(uint32_t(base), machine::read_bytes(from, size));
        for (uint32_t at : script_symbols::relocations())
            machine::write_value(at + distance, machine::read_value(at + distance, 4) + distance, 4);
    }
    s.relocated_by = distance;
    return 0;
}

int script_table_entry(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    std::optional<uint32_t> at = script_symbols::table_entry(name);
    if (!at) return luaL_error(L, "no TABLE entry %s in the listing", name);
    // Given as the listing lays it out, without the relocation distance that labels get. The third
    // entry of the table area lies 16 bytes into it.
    lua_pushinteger(L, *at);
    return 1;
}

int script_entry(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    std::optional<uint32_t> at = script_symbols::entry(name);
    // A label that is not marked as an entry, or has no address, is refused like an unknown name.
    if (!at) return luaL_error(L, "no ENTRY %s in the listing", name);
    lua_pushinteger(L, where_now(L, *at));
    return 1;
}

int script_absolute(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    std::optional<uint32_t> value = script_symbols::absolute(name);
    if (!value) return luaL_error(L, "no ABSOLUTE %s in the listing", name);
    // A plain number, so no distance is added even if it equals an address in the image.
    lua_pushinteger(L, *value);
    return 1;
}

// Writes the value into the field of every instruction word that uses the name, as a
// driver patches its script; the number of them.
int script_patch(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    lua_Integer value = luaL_checkinteger(L, 2);
    if (value < 0 || value > 0xFFFFFFFF) return luaL_error(L, "%I is not a 32-bit word", value);
    size_t sites = 0;
    uint32_t distance = host_state(L).relocated_by;
    for (const SymbolUse& use : script_symbols::uses(name)) {
        // After a relocation the use in the copy is patched, and the listing's image keeps its old
        // word.
        uint32_t at = use.address + (script_symbols::in_image(use.address) ? distance : 0);
        // Only the bits of the use's field change: with field 0x0000FF00 and value 0x12, the word
        // 0xAABBCCDD becomes 0xAABB12DD. Value bits outside the field are dropped.
        machine::write_value(at, script_symbols::patched(machine::read_value(at, 4), use, uint32_t(value)), 4);
        ++sites;
    }
    // Tested after the loop, when the vector of uses is gone, because the error would skip its
    // destructor.
    if (sites == 0) return luaL_error(L, "no instruction uses %s", name);
    lua_pushinteger(L, lua_Integer(sites));
    return 1;
}

// ---- answers ----

bool give_answer(lua_State* L, const char* how) {
    State& s = host_state(L);
    // Raised before State changes, so the first answer stands if the program catches the error;
    // uncaught, it fails the whole call.
    if (s.answered != nullptr) luaL_error(L, "%s answers twice: %s, then %s", s.handler, s.answered, how);
    s.answered = how;
    return true;
}

int resume(lua_State* L) {
    uint32_t address = 0;
    // Tests the exact type, since lua_isstring accepts numbers too: resume(4096) is an address,
    // resume("4096") looks up a name.
    if (lua_type(L, 1) == LUA_TSTRING) {
        const char* name = lua_tostring(L, 1);
        std::optional<uint32_t> at = script_symbols::address(name);
        if (!at) return luaL_error(L, "resume: no label %s in the listing", name);
        address = where_now(L, *at);
    } else {
        lua_Integer at = luaL_checkinteger(L, 1);
        // A number is taken as it stands, without the relocation distance, and 8 bytes from it
        // must lie in memory.
        if (at < 0 || !machine::in_memory(uint64_t(at), 8)) return luaL_error(L, "resume: %I is no script address", at);
        address = uint32_t(at);
    }
    // Comes after the checks, so a bad argument whose error the program catches does not use up
    // the answer.
    give_answer(L, "resume");
    State& s = host_state(L);
    s.answer.what = HostAnswer::What::resume;
    s.answer.resume_at = address;
    if (lua_type(L, 1) == LUA_TSTRING) s.answer.resume_name = lua_tostring(L, 1);
    return 0;
}

int resume_here(lua_State* L) {
    give_answer(L, "resume_here");
    State& s = host_state(L);
    s.answer.what = HostAnswer::What::resume;
    // DSP is read at the call, so a later reg.write to it does not change this answer.
    s.answer.resume_at = machine::read_register(reg::DSP);
    return 0;
}

int idle(lua_State* L) {
    give_answer(L, "idle");
    host_state(L).answer.what = HostAnswer::What::idle;
    return 0;
}

int finish(lua_State* L) {
    // finish() without an argument is an error, while finish(nil) ends the run as a failure.
    luaL_checkany(L, 1);
    const char* text = luaL_optstring(L, 2, "");
    give_answer(L, "finish");
    State& s = host_state(L);
    s.answer.what = HostAnswer::What::finish;
    s.answer.success = lua_toboolean(L, 1) != 0;
    s.answer.text = text;
    return 0;
}

// ---- timers and the log ----

int after_us(lua_State* L) {
    lua_Integer delay = luaL_checkinteger(L, 1);
    luaL_checktype(L, 2, LUA_TFUNCTION);
    // The upper limit of 2^40 microseconds is about 12.7 days.
    if (delay < 0 || delay > (lua_Integer(1) << 40)) return luaL_error(L, "after_us: %I is no delay in microseconds", delay);
    lua_Debug ar;
    lua_pushvalue(L, 2);
    // The ">" takes the function off the stack, so it is pushed again for luaL_ref. The line it
    // was defined on later names the timer in messages.
    lua_getinfo(L, ">S", &ar);
    State& s = host_state(L);
    lua_pushvalue(L, 2);
    // The reference keeps the function from being collected until run_timer or cancel frees it.
    int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    uint64_t id = s.next_timer_id++;
    s.timers.push_back({s.now + uint64_t(delay), id, ref, ar.linedefined});
    lua_pushinteger(L, lua_Integer(id));
    return 1;
}

int cancel(lua_State* L) {
    lua_Integer id = luaL_checkinteger(L, 1);
    State& s = host_state(L);
    for (size_t k = 0; k < s.timers.size(); ++k) {
        // A timer that has fired, was cancelled or is running now is no longer in the list, so
        // cancel returns false for it.
        if (s.timers[k].id != uint64_t(id)) continue;
        luaL_unref(L, LUA_REGISTRYINDEX, s.timers[k].function_ref);
        s.timers.erase(s.timers.begin() + long(k));
        lua_pushboolean(L, 1);
        return 1;
    }
    lua_pushboolean(L, 0);
    return 1;
}

// log(...) and print(...): the values as tostring gives them, blank-separated.
int host_log(lua_State* L) {
    // Taken before the buffer starts, as the buffer may keep values of its own on the stack; the
    // arguments are reached by fixed index for the same reason.
    int n = lua_gettop(L);
    luaL_Buffer line;
    luaL_buffinit(L, &line);
    for (int k = 1; k <= n; ++k) {
        if (k > 1) luaL_addchar(&line, ' ');
        // Looked up for each value, so the prelude's tostring is used, or one the program has put
        // in its place.
        lua_getglobal(L, "tostring");
        lua_pushvalue(L, k);
        lua_call(L, 1, 1);
        if (lua_type(L, -1) != LUA_TSTRING) luaL_error(L, "'tostring' must return a string");
        luaL_addvalue(&line);
    }
    luaL_pushresult(&line);
    // Stored in the answer under way, whose log `call` keeps even if the handler fails later.
    host_state(L).answer.log.emplace_back(lua_tostring(L, -1));
    return 0;
}

void set_functions(lua_State* L, const char* table, const luaL_Reg* functions) {
    lua_newtable(L);
    // Reads entries up to the pair of null pointers, so every list passed in must end with one.
    luaL_setfuncs(L, functions, 0);
    lua_setglobal(L, table);
}

} // namespace

void open_host_api(lua_State* L) {
    const luaL_Reg reg_functions[] = {{"read", reg_read}, {"write", reg_write}, {nullptr, nullptr}};
    const luaL_Reg mem_functions[] = {{"read8", mem_read_value<1>},   {"read16", mem_read_value<2>},
                                      {"read32", mem_read_value<4>},  {"write8", mem_write_value<1>},
                                      {"write16", mem_write_value<2>}, {"write32", mem_write_value<4>},
                                      {"read", mem_read},             {"write", mem_write},
                                      {nullptr, nullptr}};
    const luaL_Reg script_functions[] = {{"address", script_address}, {"entry", script_entry},
                                         {"absolute", script_absolute}, {"patch", script_patch},
                                         {"table_entry", script_table_entry}, {"relocate", script_relocate},
                                         {nullptr, nullptr}};
    set_functions(L, "reg", reg_functions);
    set_functions(L, "mem", mem_functions);
    set_functions(L, "script", script_functions);
    const luaL_Reg globals[] = {{"resume", resume}, {"resume_here", resume_here}, {"idle", idle},
                                {"finish", finish}, {"after_us", after_us},       {"cancel", cancel},
                                {"log", host_log},  {"print", host_log},              {nullptr, nullptr}};
    // These go straight into the global table, where `print` replaces the base library's; that
    // library must therefore be opened before this runs.
    lua_pushglobaltable(L);
    luaL_setfuncs(L, globals, 0);
    lua_pop(L, 1);
}

} // namespace zintu
