#pragma once

#include <functional>
#include <string>
#include <type_traits>

#include "platform/errors.h"

namespace Korvath::Common {

/// How an operation that answers through a callback ended.
class SimpleResponse {
public:
    SimpleResponse() = default;
    /// A null error is a success.
    SimpleResponse(std::exception_ptr error) : _error(std::move(error)) {}

    [[nodiscard]] const std::exception_ptr& Error() const { return _error; }
    [[nodiscard]] bool Success() const { return !_error; }
    [[nodiscard]] bool HasErrors() const { return static_cast<bool>(_error); }

private:
    std::exception_ptr _error;
};

/// A response that carries what was produced. A callback is answered with `respond(object)` or `respond(error)`.
template <typename T>
class ObjectResponse : public SimpleResponse {
public:
    ObjectResponse(T object) : _object(std::move(object)) {}
    ObjectResponse(std::exception_ptr error) : SimpleResponse(std::move(error)) {}

    /// Empty after a failure.
    [[nodiscard]] const T& Object() const { return _object; }

private:
    T _object{};
};

/// Takes a fraction from 0 to 1.
using OnProgress = std::function<void(float)>;
using OnResponse = std::function<void(const SimpleResponse&)>;
template <typename T>
using OnResponseOf = std::function<void(const ObjectResponse<T>&)>;

/// Builds the record and answers the callback with it. The callback must be set.
namespace ResponseExtensions {

inline void Call(const OnResponse& response) {
    response(SimpleResponse());
}

inline void Call(const OnResponse& response, std::exception_ptr error) {
    response(SimpleResponse(std::move(error)));
}

template <typename T>
void Call(const OnResponseOf<T>& response, std::type_identity_t<T> object) {
    response(ObjectResponse<T>(std::move(object)));
}

template <typename T>
void Call(const OnResponseOf<T>& response, std::exception_ptr error) {
    response(ObjectResponse<T>(std::move(error)));
}

}  // namespace ResponseExtensions

/// A general error, to answer with.
[[nodiscard]] inline std::exception_ptr Failure(const std::string& message, std::exception_ptr inner = nullptr) {
    return std::make_exception_ptr(Exception(message, std::move(inner)));
}

}  // namespace Korvath::Common
