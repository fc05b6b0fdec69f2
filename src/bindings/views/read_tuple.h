#pragma once

#include <string>
#include <string_view>

#include "engine/scene/field.h"

namespace Korvath::Bindings {

/// A field for `ReadTuple`.
template <typename T>
struct Named {
    Named(std::string_view name, T& value) : Name(name), Value(value) {}

    std::string_view Name;
    T& Value;
};

/// Reads fields by name from an object, or in their order from an array: `["is-on", ":on", ":off"]`.
template <typename... T>
void ReadTuple(Engine::Field& data, Named<T>... fields) {
    if (data.IsArray()) {
        if (data.Count() != sizeof...(T)) {
            data.Fail("expected " + std::to_string(sizeof...(T)) + " elements");
        }
        int index = 0;
        (data[index++].Into(fields.Value), ...);
    } else {
        (data.Read(fields.Name, fields.Value), ...);
    }
}

}  // namespace Korvath::Bindings
