/*
 * Compares evaluating a formula through the script cache with calling the same precompiled Lua
 * function directly. Both use a base value of 120 and level 7, so both work out 120 * (1 + 0.1 *
 * 6) = 192, and the difference is what the cache and its arguments add.
 */
#include <lua.hpp>

#include "backend/common/lua_script_cache.h"
#include "support/allocation_counter.h"

namespace Korvath::Benchmarks {
namespace {

void CachedFormula(benchmark::State& state) {
    const auto run = [] {
        return Backend::LuaScriptCache::Run("baseValue * (1 + 0.1 * (level - 1))", {{"baseValue", 120}, {"level", 7}});
    };
    // The first run meets the formula as new text; done here, it stays out of both the time and
    // the allocation count.
    run();

    const AllocationCounter counter(state);
    for (auto _ : state) {
        benchmark::DoNotOptimize(run().Number());
    }
}
BENCHMARK(CachedFormula)->Name("backend/formula/cached");

/// The floor for `CachedFormula`.
void BareLuaCall(benchmark::State& state) {
    auto* lua = luaL_newstate();
    luaL_dostring(lua, "return function(baseValue, level) return baseValue * (1 + 0.1 * (level - 1)) end");
    for (auto _ : state) {
        // The function stays at index 1 and a copy is called, since a call pops what it calls.
        // Cutting the stack back to one slot afterwards drops the result, so the stack does not
        // grow.
        lua_pushvalue(lua, 1);
        lua_pushnumber(lua, 120);
        lua_pushnumber(lua, 7);
        lua_pcall(lua, 2, 1, 0);
        benchmark::DoNotOptimize(lua_tonumber(lua, -1));
        lua_settop(lua, 1);
    }
    lua_close(lua);
}
BENCHMARK(BareLuaCall)->Name("backend/formula/bare_call");

}  // namespace
}  // namespace Korvath::Benchmarks
