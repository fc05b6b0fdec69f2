#pragma once

#include "backend/common/ensure.h"

namespace Korvath::Backend {

/// The result of an operation that has none.
struct Unit {
    static const Unit Instance;

    bool operator==(const Unit&) const = default;
};
inline constexpr Unit Unit::Instance{};

/// A value, or the failure that prevented it.
template <typename T>
class Try {
public:
    [[nodiscard]] static Try Success(T value) { return Try(std::move(value), nullptr); }
    /// Refuses a null error, which would read as a success.
    [[nodiscard]] static Try Fail(std::exception_ptr error) {
        return Try(std::nullopt, Ensure::NotNull(std::move(error), "error"));
    }

    [[nodiscard]] bool IsSuccess() const { return _value.has_value(); }
    [[nodiscard]] bool IsFail() const { return !IsSuccess(); }

    /// Rethrows the error of a failure.
    const T& Value() const {
        if (IsFail()) {
            std::rethrow_exception(_error);
        }
        return *_value;
    }

    [[nodiscard]] const std::exception_ptr& Error() const {
        if (IsSuccess()) {
            throw OrvaneException("Can't get value from Success.");
        }
        return _error;
    }

private:
    Try(std::optional<T> value, std::exception_ptr error) : _value(std::move(value)), _error(std::move(error)) {}

    std::optional<T> _value;
    std::exception_ptr _error;
};

}  // namespace Korvath::Backend
