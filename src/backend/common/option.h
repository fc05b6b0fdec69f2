#pragma once

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

#include "backend/common/ensure.h"
#include "backend/common/text_form.h"

namespace Korvath::Backend {

/// A pointer or a function: what may be null.
template <typename T>
concept Nullable = std::is_pointer_v<T> || requires(const T& value) {
    typename T::element_type;
    value.get();
} || requires(const T& value) { value.target_type(); };

/// `None` converts to the empty option of any type, as `{}` does.
using OptionToNone = std::nullopt_t;
inline constexpr OptionToNone None = std::nullopt;

/// A value that may be absent; as a range it has no element or one. It never holds a null pointer.
template <typename T>
class Option {
public:
    using ValueType = T;

    Option() = default;
    Option(OptionToNone) {}
    /// Throws `ArgumentNullException` for a null pointer; `AsOption` accepts one.
    template <typename From = T>
        requires(!std::same_as<std::remove_cvref_t<From>, Option> && std::is_convertible_v<From, T>)
    Option(From&& value) : _value(std::in_place, std::forward<From>(value)) {
        if constexpr (Nullable<T>) {
            if (!*_value) {
                throw ArgumentNullException("Value cannot be null.");
            }
        }
    }

    [[nodiscard]] static Option Some(T value) { return Option(std::move(value)); }

    [[nodiscard]] bool IsExists() const { return _value.has_value(); }
    [[nodiscard]] bool IsEmpty() const { return !IsExists(); }
    explicit operator bool() const { return IsExists(); }

    /// Throws `InvalidOperationException` when empty, as `*` and `->` do.
    [[nodiscard]] const T& Value() const& {
        Ensure::That(IsExists(), "Option is empty.");
        return *_value;
    }
    [[nodiscard]] T Value() && { return std::move(const_cast<T&>(std::as_const(*this).Value())); }
    const T& operator*() const& { return Value(); }
    T operator*() && { return std::move(*this).Value(); }
    /// Reaches through a held pointer.
    decltype(auto) operator->() const {
        if constexpr (Nullable<T>) {
            return Value();
        } else {
            return &Value();
        }
    }

    template <typename Action>
    void Just(Action action) const {
        if (_value) {
            std::invoke(action, *_value);
        }
    }

    template <typename Func>
    [[nodiscard]] auto Map(Func func) const {
        using Result = Option<std::decay_t<std::invoke_result_t<Func, const T&>>>;
        return _value ? Result::Some(std::invoke(func, *_value)) : Result();
    }

    [[nodiscard]] T GetOrElse(T defaultValue) const { return _value ? *_value : std::move(defaultValue); }

    template <typename Func>
    [[nodiscard]] T GetOr(Func defaultValue) const {
        return _value ? *_value : T(defaultValue());
    }

    /// When empty, throws what `exception` returns.
    template <typename Func>
    T GetOrThrow(Func exception) const {
        if (!_value) {
            throw exception();
        }
        return *_value;
    }

    bool TryGetValue(T& value) const {
        value = _value.value_or(T());
        return IsExists();
    }

    const T* begin() const { return _value ? &*_value : nullptr; }
    const T* end() const { return _value ? &*_value + 1 : nullptr; }

    [[nodiscard]] std::string ToString() const { return _value ? "Some(" + TextOf(*_value) + ")" : "None()"; }

    /// Options that hold a number that is not a number are equal to each other.
    bool operator==(const Option& other) const
        requires std::equality_comparable<T>
    {
        if constexpr (std::floating_point<T>) {
            if (_value && other._value && std::isnan(*_value) && std::isnan(*other._value)) {
                return true;
            }
        }
        return _value == other._value;
    }

private:
    std::optional<T> _value;
};

template <typename T>
[[nodiscard]] Option<T> Some(T value) {
    return Option<T>::Some(std::move(value));
}

/// A null pointer gives the empty option.
template <typename T>
[[nodiscard]] Option<T> AsOption(T value) {
    if constexpr (Nullable<T>) {
        if (!value) {
            return None;
        }
    }
    return Some(std::move(value));
}

template <typename T>
[[nodiscard]] Option<T> AsOption(std::optional<T> value) {
    return value ? Some(std::move(*value)) : None;
}

/// Looks a key up in an `OrderedMap` or a standard map.
template <typename Map>
[[nodiscard]] Option<typename Map::mapped_type> GetOptional(const Map& dict, const typename Map::key_type& key) {
    if constexpr (requires { dict.Find(key); }) {
        const auto* value = dict.Find(key);
        return value ? Some(*value) : None;
    } else {
        const auto found = dict.find(key);
        return found != dict.end() ? Some(found->second) : None;
    }
}

}  // namespace Korvath::Backend

template <typename T>
struct std::hash<Korvath::Backend::Option<T>> {
    std::size_t operator()(const Korvath::Backend::Option<T>& option) const {
        return option ? std::hash<T>()(*option) : 0;
    }
};
