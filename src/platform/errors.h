#pragma once

#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Korvath {

/// The base of every failure that Korvath raises. Thrown by itself, it is a general error.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message, std::exception_ptr inner = nullptr)
        : std::runtime_error(message), _inner(std::move(inner)) {}

    [[nodiscard]] std::string Message() const { return what(); }
    /// The failure that caused this one, or null.
    [[nodiscard]] const std::exception_ptr& InnerException() const { return _inner; }
    [[nodiscard]] virtual std::string_view TypeName() const { return "Exception"; }

private:
    std::exception_ptr _inner;
};

/// Declares a kind of failure that adds nothing to its base but its name.
#define KORVATH_EXCEPTION(Name, Base)                              \
    class Name : public Base {                                     \
    public:                                                        \
        using Base::Base;                                          \
        [[nodiscard]] std::string_view TypeName() const override { \
            return #Name;                                          \
        }                                                          \
    }

KORVATH_EXCEPTION(InvalidOperationException, Exception);
KORVATH_EXCEPTION(ObjectDisposedException, InvalidOperationException);
KORVATH_EXCEPTION(InvalidCastException, Exception);
KORVATH_EXCEPTION(IndexOutOfRangeException, Exception);
KORVATH_EXCEPTION(OverflowException, Exception);
KORVATH_EXCEPTION(FormatException, Exception);
KORVATH_EXCEPTION(KeyNotFoundException, Exception);
KORVATH_EXCEPTION(MissingObjectException, Exception);
KORVATH_EXCEPTION(NotImplementedException, Exception);
KORVATH_EXCEPTION(NotSupportedException, Exception);
KORVATH_EXCEPTION(TimeoutException, Exception);
KORVATH_EXCEPTION(IOException, Exception);

/// An argument that the operation cannot accept.
class ArgumentException : public Exception {
public:
    explicit ArgumentException(const std::string& message, std::string_view paramName = {},
                               std::exception_ptr inner = nullptr)
        : Exception(message, std::move(inner)), _paramName(paramName) {}

    [[nodiscard]] const std::string& ParamName() const { return _paramName; }
    [[nodiscard]] std::string_view TypeName() const override { return "ArgumentException"; }

private:
    std::string _paramName;
};

KORVATH_EXCEPTION(ArgumentNullException, ArgumentException);
KORVATH_EXCEPTION(ArgumentOutOfRangeException, ArgumentException);

/// Ends a wait whose cancellation was requested. It is not reported as a failure.
class OperationCanceledException : public Exception {
public:
    using Exception::Exception;
    OperationCanceledException() : Exception("The operation was canceled.") {}

    [[nodiscard]] std::string_view TypeName() const override { return "OperationCanceledException"; }
};

/// Several failures of an operation that went on after the first.
class AggregateException : public Exception {
public:
    explicit AggregateException(std::vector<std::exception_ptr> errors,
                                const std::string& message = "One or more errors occurred.")
        : Exception(message, errors.empty() ? nullptr : errors.front()), _errors(std::move(errors)) {}

    [[nodiscard]] const std::vector<std::exception_ptr>& InnerExceptions() const { return _errors; }
    [[nodiscard]] std::string_view TypeName() const override { return "AggregateException"; }

private:
    std::vector<std::exception_ptr> _errors;
};

/// The failure as a `T`, or null if it is none. The result lives as long as `error`.
template <typename T>
[[nodiscard]] const T* ErrorAs(const std::exception_ptr& error) {
    if (!error) {
        return nullptr;
    }
    try {
        std::rethrow_exception(error);
    } catch (const T& typed) {
        return &typed;
    } catch (...) {
        return nullptr;
    }
}

[[nodiscard]] std::string MessageOf(const std::exception_ptr& error);

/// Kind, message and causes, for the log: "IOException: no room ---> Exception: ...".
[[nodiscard]] std::string Describe(const std::exception_ptr& error);

}  // namespace Korvath
