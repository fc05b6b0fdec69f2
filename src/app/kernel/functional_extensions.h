#pragma once

#include <memory>
#include <type_traits>

#include "platform/errors.h"

namespace Korvath::App {

/// Assignments inside one expression: `Show(Load().AssignTo(screen))` in spirit, `Show(AssignTo(Load(), screen))`.
namespace FunctionalExtensions {

/// Stores the input, seen as a `TVar`, in `output` and returns the input. Throws `InvalidCastException` for an input
/// that is no `TVar`; an empty input gives an empty output. A variable of the input's own type takes the plain form.
template <typename TVar, typename T>
    requires(!std::is_same_v<T, TVar>)
std::shared_ptr<T> AssignTo(std::shared_ptr<T> input, std::shared_ptr<TVar>& output) {
    auto converted = std::dynamic_pointer_cast<TVar>(input);
    if (input && !converted) {
        throw InvalidCastException("The value is not of the type of the variable.");
    }
    output = std::move(converted);
    return input;
}

/// Stores the input in `output` and returns it; the variable's type decides, so an input that converts to it will do.
template <typename T>
T AssignTo(std::type_identity_t<T> input, T& output) {
    output = input;
    return input;
}

/// Stores `value` in `variable` and returns the input.
template <typename T, typename TVar>
T Let(T input, TVar& variable, std::type_identity_t<TVar> value) {
    variable = std::move(value);
    return input;
}

}  // namespace FunctionalExtensions
}  // namespace Korvath::App
