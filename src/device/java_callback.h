#pragma once

#include <any>

#include "common/responses.h"
#include "device/value.h"
#include "engine/java/java_object.h"

namespace Korvath::Device {

using ErrorHandler = std::function<void(std::exception_ptr)>;

/// Reads a plain value, or a record that has a `Read(const Value&)`. Null gives the default.
template <typename T>
[[nodiscard]] T FromValue(const Value& value) {
    T result{};
    if (value.IsNull()) {
        return result;
    }
    if constexpr (requires { result.Read(value); }) {
        result.Read(value);
    } else if constexpr (std::is_floating_point_v<T>) {
        result = value.ToFloat();
    } else if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
        result = static_cast<T>(value.ToLong());
    } else {
        result = value.As<T>();
    }
    return result;
}

/// The callback objects that the plugin invokes. An empty action is skipped.
namespace JavaCallback {

[[nodiscard]] Engine::JavaObject FromAction(std::function<void()> action);
/// The action gets the text of the plugin's object, read as JSON; null when there is no object.
[[nodiscard]] Engine::JavaObject FromJsonAction(std::function<void(const Value&)> action);

template <typename T>
[[nodiscard]] Engine::JavaObject FromAction(std::function<void(T)> action) {
    return FromJsonAction([action = std::move(action)](const Value& data) {
        if (action) {
            action(FromValue<T>(data));
        }
    });
}

}  // namespace JavaCallback

/// An answer of the plugin that has failed only if it says why.
struct NativeResult {
    std::string Error;
    bool Success = false;

    void Read(const Value& data);
    [[nodiscard]] bool IsSuccessful() const { return Success || Error.empty(); }
    [[nodiscard]] std::exception_ptr Exception() const { return IsSuccessful() ? nullptr : Common::Failure(Error); }

    /// A handler that calls one of the two actions, unless that one is empty.
    [[nodiscard]] static std::function<void(NativeResult)> FromActions(std::function<void()> onSuccess,
                                                                       ErrorHandler onError);
};

template <typename T>
struct NativeResultOf : NativeResult {
    T Result{};

    void Read(const Value& data) {
        NativeResult::Read(data);
        if (const auto* result = data.FindMember("Result")) {
            Result = FromValue<T>(*result);
        }
    }

    [[nodiscard]] static std::function<void(NativeResultOf)> FromActions(std::function<void(T)> onSuccess,
                                                                         ErrorHandler onError) {
        return [=](const NativeResultOf& result) {
            NativeResult::FromActions([&] { onSuccess ? onSuccess(result.Result) : void(); }, onError)(result);
        };
    }
};

/// An answer of the plugin that has succeeded only if it says so.
struct StatusData {
    bool Success = false;
    std::string Error;

    void Read(const Value& data);
    /// Null without an error text.
    [[nodiscard]] std::exception_ptr getException() const { return Error.empty() ? nullptr : Common::Failure(Error); }

    /// Calls one of the two actions, unless that one is empty.
    void Prepare(const std::function<void()>& success, const ErrorHandler& error) const;
    template <typename T>
    void Prepare(T argument, const std::type_identity_t<std::function<void(T)>>& success,
                 const ErrorHandler& error) const {
        Prepare([&] { success ? success(argument) : void(); }, error);
    }
};

/// Keeps objects alive behind integer handles, for code that can hold nothing else. The handle 0 is null.
namespace PtrInvocation {

[[nodiscard]] std::intptr_t ObjectToIntPtr(std::any object);
/// Throws `InvalidOperationException` for a handle that has been released.
[[nodiscard]] std::any IntPtrToObject(std::intptr_t handle, bool unpinHandle);
[[noreturn]] void ThrowUnexpectedType(const std::any& object, const std::type_info& expected);

template <typename T>
[[nodiscard]] T IntPtrToObject(std::intptr_t handle, bool unpinHandle) {
    const auto object = IntPtrToObject(handle, unpinHandle);
    if (object.has_value() && object.type() != typeid(T)) {
        ThrowUnexpectedType(object, typeid(T));
    }
    return object.has_value() ? std::any_cast<T>(object) : T();
}

template <typename... Args>
[[nodiscard]] std::intptr_t ActionToIntPtr(std::function<void(Args...)> action) {
    return action ? ObjectToIntPtr(std::move(action)) : 0;
}
template <typename... Args>
[[nodiscard]] auto IntPtrToAction(std::intptr_t handle) {
    return IntPtrToObject<std::function<void(Args...)>>(handle, false);
}
/// Also releases the handle.
template <typename... Args>
[[nodiscard]] auto IntPtrToActionOne(std::intptr_t handle) {
    return IntPtrToObject<std::function<void(Args...)>>(handle, true);
}

}  // namespace PtrInvocation
}  // namespace Korvath::Device
