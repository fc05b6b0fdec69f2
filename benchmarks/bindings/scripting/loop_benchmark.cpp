/*
 * Compares the JSON script evaluator with plain Lua on the same loop: a million rounds that each
 * add half the counter to a sum. Both scripts are parsed before timing starts, so only their
 * execution is compared.
 */
#include <lua.hpp>

#include "bindings/scripting/evaluator.h"
#include "bindings/scripting/json_reader.h"
#include "support/allocation_counter.h"

namespace Korvath::Benchmarks {
namespace {

using namespace Bindings::Scripting;

void ScriptLoop(benchmark::State& state) {
    Evaluator evaluator;
    const auto script = JsonExtensions::Parse<Node>(R"(
        ["let", ["i", 0, "sum", 0.0],
            ["while", ["<", "i", 1000000],
                ["set", "sum", ["+", "sum", ["*", "i", 0.5]]],
                ["set", "i", ["+", "i", 1]]],
            "sum"])");
    // One run before counting, so that whatever the evaluator sets up on first use is not charged
    // to the loop.
    evaluator.Evaluate(script);

    const AllocationCounter counter(state);
    for (auto _ : state) {
        benchmark::DoNotOptimize(evaluator.Evaluate<float>(script));
    }
}
BENCHMARK(ScriptLoop)->Name("script/loop")->Unit(benchmark::kMillisecond);

void LuaLoop(benchmark::State& state) {
    const std::unique_ptr<lua_State, decltype(&lua_close)> lua(luaL_newstate(), lua_close);
    // Only compiles the chunk and leaves it on the stack as a function; the loop runs when that
    // function is called.
    luaL_loadstring(lua.get(), R"(
        local i, sum = 0, 0.0
        while i < 1000000 do
            sum = sum + i * 0.5
            i = i + 1
        end
        return sum)");

    for (auto _ : state) {
        // The call consumes this copy and the pop removes the result, which leaves the compiled
        // chunk on top for the next iteration.
        lua_pushvalue(lua.get(), -1);
        lua_call(lua.get(), 0, 1);
        benchmark::DoNotOptimize(lua_tonumber(lua.get(), -1));
        lua_pop(lua.get(), 1);
    }
}
BENCHMARK(LuaLoop)->Name("script/lua")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace Korvath::Benchmarks
