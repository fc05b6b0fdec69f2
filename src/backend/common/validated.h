#pragma once

#include <functional>
#include <memory>
#include <tuple>
#include <vector>

#include "backend/common/ensure.h"

namespace Korvath::Backend {

/// Where a faulty property lives. Locations are equal only when they are the same object.
class IErrorLocation {
public:
    virtual ~IErrorLocation() = default;
    [[nodiscard]] virtual std::string ToString() const = 0;
};

using ErrorLocation = std::shared_ptr<const IErrorLocation>;

class UnknownErrorLocation final : public IErrorLocation {
public:
    [[nodiscard]] static const ErrorLocation& Instance();
    [[nodiscard]] std::string ToString() const override { return "(none)"; }
};

class CustomErrorLocation final : public IErrorLocation {
public:
    explicit CustomErrorLocation(std::string location) : _location(std::move(location)) {}
    [[nodiscard]] std::string ToString() const override { return _location; }

private:
    std::string _location;
};

/// One reason why an input is not acceptable.
class ValidationError {
public:
    /// Neither text may be blank.
    ValidationError(std::string_view propertyName, std::string_view errorMessage,
                    ErrorLocation location = UnknownErrorLocation::Instance());

    [[nodiscard]] const std::string& PropertyName() const { return _propertyName; }
    [[nodiscard]] const std::string& ErrorMessage() const { return _errorMessage; }
    [[nodiscard]] const ErrorLocation& Location() const { return _location; }
    [[nodiscard]] std::size_t GetHashCode() const;

    bool operator==(const ValidationError&) const = default;

private:
    std::string _propertyName;
    std::string _errorMessage;
    ErrorLocation _location;
};

using ValidationErrors = std::vector<ValidationError>;

/// Its message lists every error on a line of its own.
class ValidationException : public OrvaneException {
public:
    ValidationException(std::string_view message, ValidationErrors errors);

    [[nodiscard]] const ValidationErrors& Errors() const { return _errors; }
    [[nodiscard]] std::string_view TypeName() const override { return "ValidationException"; }

private:
    ValidationErrors _errors;
};

/// Whether a validation passed, whatever its value.
class ValidationOutcome {
public:
    [[nodiscard]] bool IsSuccess() const { return _errors.empty(); }
    [[nodiscard]] bool IsFail() const { return !IsSuccess(); }
    [[nodiscard]] const ValidationErrors& Errors() const { return _errors; }

    void AppendErrorsTo(ValidationErrors& errors) const;
    /// Throws `ValidationException` with the errors of a failure.
    void ThrowIfFailed() const;

protected:
    ValidationOutcome() = default;
    explicit ValidationOutcome(const ValidationErrors& errors);

private:
    ValidationErrors _errors;
};

/// A valid value, or at least one error. Repeated errors are kept once.
template <typename T>
class Validated : public ValidationOutcome {
public:
    using ValueType = T;

    [[nodiscard]] static Validated Success(T value) { return Validated(std::in_place, std::move(value)); }
    [[nodiscard]] static Validated Fail(const ValidationErrors& errors) { return Validated(errors); }
    [[nodiscard]] static Validated Fail(std::string_view propertyName, std::string_view errorMessage,
                                        ErrorLocation location = UnknownErrorLocation::Instance()) {
        return Validated({ValidationError(propertyName, errorMessage, std::move(location))});
    }

    /// Throws `ValidationException` for a failure.
    const T& Value() const& {
        ThrowIfFailed();
        return *_value;
    }
    T Value() && {
        ThrowIfFailed();
        return std::move(*_value);
    }

private:
    Validated(std::in_place_t, T value) : _value(std::in_place, std::move(value)) {}
    explicit Validated(const ValidationErrors& errors) : ValidationOutcome(errors) {}

    std::optional<T> _value;
};

namespace Detail {

template <typename Arguments, std::size_t... Input>
auto CombineValidated(const Arguments& arguments, std::index_sequence<Input...>) {
    const auto combine = [&] {
        return std::invoke(std::get<sizeof...(Input)>(arguments), std::get<Input>(arguments).Value()...);
    };
    using Result = Validated<decltype(combine())>;
    ValidationErrors errors;
    (std::get<Input>(arguments).AppendErrorsTo(errors), ...);
    return errors.empty() ? Result::Success(combine()) : Result::Fail(errors);
}

}  // namespace Detail

namespace Validate {

template <typename T>
[[nodiscard]] Validated<T> Success(T value) {
    return Validated<T>::Success(std::move(value));
}

/// `From(a, b, ..., f)`: `f` of all the values, or the errors of every failed input in argument order.
template <typename... InputsThenFunction>
[[nodiscard]] auto From(const InputsThenFunction&... arguments) {
    return Detail::CombineValidated(std::tie(arguments...), std::make_index_sequence<sizeof...(arguments) - 1>());
}

template <typename T, typename Func>
[[nodiscard]] auto Map(const Validated<T>& result, const Func& func) {
    return From(result, func);
}

/// Fails a success whose value does not meet the predicate.
template <typename T, typename Predicate>
[[nodiscard]] Validated<T> And(Validated<T> result, Predicate predicate, std::string_view property,
                               std::string_view message, ErrorLocation location = UnknownErrorLocation::Instance()) {
    if (result.IsSuccess() && !std::invoke(predicate, result.Value())) {
        return Validated<T>::Fail(property, message, std::move(location));
    }
    return result;
}

}  // namespace Validate
}  // namespace Korvath::Backend
