/*
 * Turns attribute values and optional experiment groups into Lua values for use as formula inputs,
 * visiting the stored variant with one function object.
 */
#include "backend/model/bundles/formulas.h"

namespace Korvath::Backend {
namespace {

struct ToLua {
    LuaValue operator()(TimeSpan span) const { return span.Ticks; }
    LuaValue operator()(DateTimeOffset time) const { return time.Utc().Ticks; }
    template <typename T>
    LuaValue operator()(const T& value) const {
        return value;
    }
    template <typename T>
    LuaValue operator()(const std::vector<T>& values) const {
        LuaValue::List list;
        for (const T& value : values) {
            // Each element goes through the overloads above, so an array of time spans becomes a
            // list of ticks.
            list.push_back((*this)(value));
        }
        return list;
    }
};

}  // namespace

LuaValue ConvertToLuaType(const BundleValue& value) {
    return std::visit(ToLua(), value.AsObject());
}

LuaValue ConvertToLuaType(const Option<ExperimentGroup>& group) {
    return group ? ToString(*group) : LuaValue();
}

}  // namespace Korvath::Backend
