/*
 * Runs Lua formulas over named inputs in a restricted interpreter that each thread keeps for
 * itself, so no lock is needed. A script is wrapped as a function of its input names, compiled and
 * kept in the Lua registry; later runs find it by text and names, push the values, call it and
 * convert the result. Calls are bounded in instructions and memory, and an interpreter that ran
 * out of memory or stays too full is replaced at the thread's next use.
 */
#include "backend/common/lua_script_cache.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <unordered_map>

#include <fmt/core.h>
#include <lua.hpp>

#include "platform/disposable.h"
#include "platform/overloaded.h"
#include "platform/text.h"

namespace Korvath::Backend {
namespace {

// The instruction limit is for one call, the memory limit for all that one interpreter holds,
// compiled formulas and globals included.
constexpr int InstructionLimit = 1'000'000;
constexpr std::size_t MemoryLimit = 32 * 1024 * 1024;

// Without pcall and metatables, a formula can neither catch the limits' errors nor run code outside its call.
constexpr std::string_view SandboxScript = R"(
    local harmless = {}
    for name in ("_G assert error ipairs next pairs rawequal rawget rawlen select tonumber tostring type " ..
                 "math string table"):gmatch("%S+") do
        harmless[name] = true
    end
    for name in pairs(_G) do
        if not harmless[name] then _G[name] = nil end
    end
    string.dump = nil

    -- These two would loop for as long as they are told to, inside one instruction and without allocating.
    local rep, move, assert = string.rep, table.move, assert
    function string.rep(text, count, separator)
        return text == "" and (separator or "") == "" and "" or rep(text, count, separator)
    end
    function table.move(source, first, last, ...)
        assert(last + 0.0 - first < 1e6, "too many elements to move")
        return move(source, first, last, ...)
    end

    -- Matching also runs inside one instruction. Its time grows with the text's length to the power of the
    -- pattern's repetitions, so a short pattern over a short text can take hours; even a plain search is quadratic.
    local find, match, gmatch, gsub, select, tostring, type, error =
        string.find, string.match, string.gmatch, string.gsub, select, tostring, type, error
    local function textual(value)
        return type(value) == "string" or type(value) == "number"
    end
    local function afford(text, pattern, plain)
        if textual(text) and textual(pattern) then
            text, pattern = tostring(text), tostring(pattern)
            local repeats = 0
            if not plain then
                repeats = select(2, gsub(pattern, "%%b", "")) +
                          select(2, gsub(gsub(pattern, "%%.", ""), "[%*%+%-%?]", ""))
            end
            if (#text + 1.0) ^ (repeats + 1) * (#pattern + 1) > 1e8 then
                error("the pattern is too costly for its text", 3)
            end
        end
    end
    function string.find(text, pattern, init, plain)
        afford(text, pattern, plain)
        return find(text, pattern, init, plain)
    end
    function string.match(text, pattern, init)
        afford(text, pattern)
        return match(text, pattern, init)
    end
    function string.gmatch(text, pattern, init)
        afford(text, pattern)
        return gmatch(text, pattern, init)
    end
    function string.gsub(text, pattern, replacement, count)
        afford(text, pattern)
        return gsub(text, pattern, replacement, count)
    end
)";

/// A chunk that returns the formula as a function of its inputs.
std::string ParseScriptBody(std::string_view body, std::span<const LuaArgument> arguments) {
    // A single line is taken as an expression: `a + b` with inputs a and b becomes a function
    // `f(a, b)` whose body is `return a + b`. Text with a line break, or one that starts with
    // `return `, goes in as written and has to return its value itself.
    const bool isExpression = body.find('\n') == std::string_view::npos && !Text::Trim(body).starts_with("return ");
    return fmt::format("local function f({})\n    {}{}\nend\n\nreturn f",
                       Text::Join(arguments, ", ", &LuaArgument::Name), isExpression ? "return " : "", body);
}

// Null where no argument has the name. `Takes` relies on that, and `Run` needs no test because its
// formula has been matched to the arguments already.
const LuaArgument* FindArgument(std::span<const LuaArgument> arguments, std::string_view name) {
    const auto found = std::ranges::find(arguments, name, &LuaArgument::Name);
    return found == arguments.end() ? nullptr : &*found;
}

/// The interpreter of one thread and the formulas it has compiled.
class LuaScriptCacheEntry {
public:
    // Lua keeps `this` for its allocator, so the entry must stay at one address while the state
    // lives.
    LuaScriptCacheEntry() : _state(lua_newstate(Allocate, this), lua_close), _lua(_state.get()) {
        if (!_lua) {
            throw std::bad_alloc();
        }
        // Neither `io`, `os`, `package` nor `debug` is opened. What the base library adds beyond
        // the harmless names, such as `load` and `dofile`, is removed by the script that runs
        // next.
        for (const auto& [name, open] :
             {luaL_Reg{LUA_GNAME, luaopen_base}, luaL_Reg{LUA_MATHLIBNAME, luaopen_math},
              luaL_Reg{LUA_STRLIBNAME, luaopen_string}, luaL_Reg{LUA_TABLIBNAME, luaopen_table}}) {
            luaL_requiref(_lua, name, open, 1);
        }
        Evaluate(SandboxScript);
        // `Call` asks for one result, so even a chunk that returns nothing leaves a nil to drop.
        lua_settop(_lua, 0);
    }

    [[nodiscard]] int CompiledCount() const { return static_cast<int>(_scripts.size()); }
    /// A formula may have filled the globals, which would starve every later one.
    [[nodiscard]] bool IsExhausted() const { return _isExhausted; }

    LuaValue Run(std::string_view script, std::span<const LuaArgument> arguments) {
        // Runs on a return and on a throw alike, after the result has been converted. The stack is
        // emptied first, or the collection in `KeepRoom` would count leftover inputs and results
        // as still in use.
        const ScopeExit clearStack([this] {
            lua_settop(_lua, 0);
            KeepRoom();
        });
        const auto& formula = Compiled(script, arguments);
        // One slot for each input and one for the function.
        Reserve(arguments.size() + 1);
        lua_rawgeti(_lua, LUA_REGISTRYINDEX, formula.Reference);
        const bool isInOrder = formula.IsInOrder(arguments);
        for (std::size_t input = 0; input < formula.Inputs.size(); ++input) {
            // Lua binds by position, so values go in the order of the compiled parameters: a
            // formula compiled for a and b, given b and a, still gets a first.
            Push((isInOrder ? &arguments[input] : FindArgument(arguments, formula.Inputs[input]))->Value);
        }
        Call(static_cast<int>(arguments.size()));
        return Top();
    }

private:
    struct Formula {
        std::vector<std::string> Inputs;
        // The registry slot that keeps the compiled function from being collected. Slots are not
        // released singly; they go with the state.
        int Reference = LUA_NOREF;

        /// Callers mostly give the inputs in one order, which takes one comparison for each.
        [[nodiscard]] bool IsInOrder(std::span<const LuaArgument> arguments) const {
            return std::ranges::equal(Inputs, arguments, {}, {}, &LuaArgument::Name);
        }
        // The same names in another order fit too, which saves compiling again.
        [[nodiscard]] bool Takes(std::span<const LuaArgument> arguments) const {
            return IsInOrder(arguments) ||
                   (Inputs.size() == arguments.size() &&
                    std::ranges::all_of(Inputs, [&](const auto& name) { return FindArgument(arguments, name); }));
        }
    };

    static void* Allocate(void* owner, void* block, std::size_t oldSize, std::size_t newSize) {
        auto& entry = *static_cast<LuaScriptCacheEntry*>(owner);
        // Without an old block, Lua passes a kind of object in place of the old size, so that
        // number must not be subtracted.
        const auto others = entry._usedBytes - (block ? oldSize : 0);
        if (newSize == 0) {
            std::free(block);
            entry._usedBytes = others;
            return nullptr;
        }
        // Only a protected call survives a refusal.
        const bool isRefused = entry._isCalling && (newSize > MemoryLimit || others + newSize > MemoryLimit);
        // A block is charged at its new size instead of its old one: with 30 MiB in use, growing a
        // block from 1 to 3 MiB makes 29 + 3 = 32 and is allowed, while growing it to 4 makes 33
        // and is refused.
        void* resized = isRefused ? nullptr : std::realloc(block, newSize);
        // A resize that fails leaves the old block alive, so the count stays as it was.
        if (resized) {
            entry._usedBytes = others + newSize;
        }
        return resized;
    }

    // A caller usually runs one formula many times in a row; remembering it saves hashing the text.
    const Formula& Compiled(std::string_view script, std::span<const LuaArgument> arguments) {
        if (_last && _last->first == script && _last->second.Takes(arguments)) {
            return _last->second;
        }
        // One text can be here several times, compiled for different inputs: `a + b` for a and b,
        // and again for a, b and c.
        for (auto [found, last] = _scripts.equal_range(script); found != last; ++found) {
            if (found->second.Takes(arguments)) {
                _last = &*found;
                return found->second;
            }
        }
        Evaluate(ParseScriptBody(script, arguments));
        // `luaL_ref` also pops the function that `Evaluate` left on the stack.
        Formula formula{.Inputs = {}, .Reference = luaL_ref(_lua, LUA_REGISTRYINDEX)};
        for (const auto& argument : arguments) {
            formula.Inputs.emplace_back(argument.Name);
        }
        _last = &*_scripts.emplace(script, std::move(formula));
        return _last->second;
    }

    /// What a formula left in the globals stays: past half the limit, the next formula gets a fresh interpreter.
    void KeepRoom() {
        if (_usedBytes > MemoryLimit / 2) {
            lua_gc(_lua, LUA_GCCOLLECT);
            // Measured again after collecting, so garbage alone does not cost the interpreter: 20
            // MiB that shrinks to 1 keeps it, 17 MiB still held gives it up. A mark that `Check`
            // made earlier in the run stays.
            _isExhausted = _isExhausted || _usedBytes > MemoryLimit / 2;
        }
    }

    /// Leaves the chunk's value on the stack.
    void Evaluate(std::string_view source) {
        // The `=` makes Lua's messages call the chunk plainly `formula`, and `t` accepts source
        // text only, no precompiled chunks.
        Check(luaL_loadbufferx(_lua, source.data(), source.size(), "=formula", "t"));
        Call(0);
    }

    void Call(int argumentCount) {
        constexpr lua_Hook Abort = [](lua_State* lua, lua_Debug*) { luaL_error(lua, "the formula runs for too long"); };
        // Setting the hook restarts its count, so each call gets the full limit and not what the
        // last one left over.
        lua_sethook(_lua, Abort, LUA_MASKCOUNT, InstructionLimit);
        // Lets `Allocate` refuse memory. Outside the protected call a refusal would end in Lua's
        // panic, which aborts the process, so the limit does not apply there.
        _isCalling = true;
        const int status = lua_pcall(_lua, argumentCount, 1, 0);
        _isCalling = false;
        Check(status);
    }

    void Check(int status) {
        if (status != LUA_OK) {
            // A syntax error, a runtime error or an overrun does not mark the interpreter here;
            // running out of memory does.
            _isExhausted = status == LUA_ERRMEM;
            // A formula can raise any value through `error`. A string or number becomes the
            // message; a table, for instance, gives the fixed text.
            throw LuaException(lua_isstring(_lua, -1) ? lua_tostring(_lua, -1) : "the formula failed");
        }
    }

    // Pushing from C++ does not grow Lua's stack, so the room must be asked for beforehand.
    void Reserve(std::size_t slots) {
        if (!lua_checkstack(_lua, static_cast<int>(slots))) {
            throw LuaException("the formula has too many inputs");
        }
    }

    // Every number goes in as a float: Lua's integers wrap around, and fail on modulo zero.
    void Push(const LuaValue& value) {
        std::visit(Overloaded{
                       [&](std::monostate) { lua_pushnil(_lua); },
                       [&](bool flag) { lua_pushboolean(_lua, flag); },
                       [&](double number) { lua_pushnumber(_lua, number); },
                       [&](const std::string& text) { lua_pushlstring(_lua, text.data(), text.size()); },
                       [&](const LuaValue::List& list) {
                           // One slot for the table and one for the element above it; a nested
                           // list asks for its own two.
                           Reserve(2);
                           lua_createtable(_lua, static_cast<int>(list.size()), 0);
                           for (lua_Integer index = 0; const auto& element : list) {
                               Push(element);
                               // Lua counts from 1, so the index rises before its use. The call
                               // pops the element, leaving the table on top for the next one.
                               lua_rawseti(_lua, -2, ++index);
                           }
                       },
                   },
                   value.Value);
    }

    // Lists go in but do not come out: a table, like nil or a function, gives a default-made
    // value.
    [[nodiscard]] LuaValue Top() const {
        switch (lua_type(_lua, -1)) {
            case LUA_TNUMBER: return lua_tonumber(_lua, -1);
            case LUA_TBOOLEAN: return lua_toboolean(_lua, -1) != 0;
            // The explicit length keeps text with zero bytes in it whole.
            case LUA_TSTRING: return std::string(lua_tostring(_lua, -1), lua_rawlen(_lua, -1));
            default: return {};
        }
    }

    // These counters stand before `_state` because `Allocate` uses them while the state is created
    // and again while `lua_close` frees its blocks.
    std::size_t _usedBytes = 0;
    bool _isCalling = false;
    bool _isExhausted = false;
    std::unique_ptr<lua_State, void (*)(lua_State*)> _state;
    lua_State* _lua;
    std::unordered_multimap<std::string, Formula, Text::Hash, std::equal_to<>> _scripts;
    // Stays valid as the map grows, since rehashing does not move its elements and none is erased.
    const std::pair<const std::string, Formula>* _last = nullptr;
};

LuaScriptCacheEntry& ThreadEntry() {
    thread_local std::optional<LuaScriptCacheEntry> entry;
    // Replacing the entry closes the old interpreter and drops its compiled formulas, which are
    // compiled again when next run.
    return entry && !entry->IsExhausted() ? *entry : entry.emplace();
}

}  // namespace

LuaValue LuaScriptCache::Run(std::string_view script, std::span<const LuaArgument> arguments) {
    return ThreadEntry().Run(script, arguments);
}

// Counts for the calling thread only, and starts again from zero once its interpreter has been
// replaced.
int LuaScriptCache::CompiledCount() {
    return ThreadEntry().CompiledCount();
}

}  // namespace Korvath::Backend
