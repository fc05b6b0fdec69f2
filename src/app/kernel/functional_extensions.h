#pragma once

#include <memory>

#include "platform/errors.h"

namespace Korvath::App {

/// Assignments inside one expression: `Show(Load().AssignTo(screen))` in spirit, `Show(AssignTo(Load(), screen))`.
namespace FunctionalExtensions {

/// Stores the input, seen as a `TVar`, in `output` and returns the input. Throws `InvalidCastException` for an input
/// that is no `TVar`; an empty input gives an empty output.
template <typename TVar, typename T>
std::shared_ptr<T> AssignTo(std::shared_ptr<T> input, std::shared_ptr<TVar>& output) {
    auto converted = std::dynamic_pointer_cast<TVar>(input);
    if (input && !converted) {
        throw InvalidCastException("The value is not of the type of the variable.");
    }
    output = std::move(converted);
    return input;
}

/// Stores the input in `output` and returns it.
template <typename T>
T AssignTo(T input, T& output) {
    output = input;
    return input;
}

/// Stores `value` in `variable` and returns the input.
template <typename T, typename TVar>
T Let(T input, TVar& variable, TVar value) {
    variable = std::move(value);
    return input;
}

}  // namespace FunctionalExtensions
}  // namespace Korvath::App
