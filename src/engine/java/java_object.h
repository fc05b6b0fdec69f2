#pragma once

#include <functional>
#include <map>
#include <memory>
#include <variant>

#include "platform/bytes.h"
#include "platform/errors.h"

namespace Korvath::Engine {

/// A failure on the Java side. The message starts with the name of the Java exception.
KORVATH_EXCEPTION(JavaException, Exception);

class JavaValue;
using JavaArguments = std::vector<JavaValue>;

/// One method on the Java side, for all its overloads. It is made from a callable that takes the `JavaArguments` or
/// nothing, and answers a value or nothing.
class JavaMethod {
public:
    template <typename Body>
        requires std::invocable<Body> || std::invocable<Body, const JavaArguments&>
    JavaMethod(Body body);

    JavaValue operator()(const JavaArguments& arguments) const;

private:
    std::function<JavaValue(const JavaArguments&)> _body;
};

using JavaMethods = std::map<std::string, JavaMethod, std::less<>>;

/// A counted handle to a Java object, or null. The object goes with its last handle.
///
/// Any attached thread may use it. A null handle, a missing member and a value of the wrong type are `JavaException`s.
/// Every object knows "getClass" and "toString".
class JavaObject {
public:
    JavaObject() = default;

    /// An object whose methods are written in C++: a stand-in for a Java class, or a proxy for a Java interface.
    [[nodiscard]] static JavaObject Implement(std::string className, JavaMethods methods = {});
    [[nodiscard]] static JavaObject Runnable(std::function<void()> action);
    /// A Boolean, Integer, Long, Float or String.
    [[nodiscard]] static JavaObject Box(const JavaValue& value);

    /// How many objects exist in the process.
    [[nodiscard]] static int LiveCount();

    template <typename Result = void, typename... Args>
    Result Call(std::string_view method, Args&&... arguments) const;
    JavaValue Invoke(std::string_view method, const JavaArguments& arguments) const;

    [[nodiscard]] JavaValue GetField(std::string_view name) const;
    void SetField(std::string name, JavaValue value) const;
    /// Adds or replaces a method of this one object.
    void SetMethod(std::string name, JavaMethod method) const;

    [[nodiscard]] const std::string& ClassName() const;
    explicit operator bool() const { return _instance != nullptr; }
    bool operator==(const JavaObject&) const = default;

private:
    struct Instance;

    [[nodiscard]] Instance& Target() const;

    std::shared_ptr<Instance> _instance;
};

/// An argument, a result or a field. Null stands for a null object, text or array.
class JavaValue {
    using Storage = std::variant<std::monostate, bool, int, std::int64_t, float, std::string, JavaObject, Bytes,
                                 std::vector<int>, std::vector<std::int64_t>, std::vector<JavaObject>>;

public:
    JavaValue() = default;
    template <typename T>
        requires(!std::same_as<T, JavaValue> && !std::same_as<T, JavaObject> && std::is_convertible_v<T, Storage>)
    JavaValue(T value) : _value(std::move(value)) {}
    JavaValue(JavaObject object) : _value(object ? Storage(std::move(object)) : Storage()) {}
    JavaValue(std::string_view text) : _value(std::string(text)) {}
    JavaValue(const std::optional<std::string>& text) : _value(text ? Storage(*text) : Storage()) {}

    [[nodiscard]] bool IsNull() const { return Is<std::monostate>(); }
    template <typename T>
    [[nodiscard]] bool Is() const {
        return std::holds_alternative<T>(_value);
    }

    /// Null reads as a null `JavaObject` or an empty `std::optional`.
    template <typename T>
    [[nodiscard]] T As() const {
        if constexpr (requires(T optional) { optional.has_value(); }) {
            return IsNull() ? T() : T(As<typename T::value_type>());
        } else {
            if (const auto* value = std::get_if<T>(&_value)) {
                return *value;
            }
            if (!std::is_same_v<T, JavaObject> || !IsNull()) {
                ThrowWrongType();
            }
            return {};
        }
    }

    /// An object shows as its class name, an array as "[1, 2]".
    [[nodiscard]] std::string ToString() const;

private:
    [[noreturn]] void ThrowWrongType() const;

    Storage _value;
};

/// A handle to a Java class. It is the object that has the static members, with the constructor as "<init>".
class JavaClass {
public:
    /// Throws `JavaException` when there is no such class.
    explicit JavaClass(std::string_view name);
    explicit JavaClass(JavaObject statics) : _statics(std::move(statics)) {}

    template <typename Result = void, typename... Args>
    Result CallStatic(std::string_view method, Args&&... arguments) const {
        return _statics.Call<Result>(method, std::forward<Args>(arguments)...);
    }
    [[nodiscard]] JavaValue GetStatic(std::string_view field) const { return _statics.GetField(field); }

    template <typename... Args>
    [[nodiscard]] JavaObject New(Args&&... arguments) const {
        return CallStatic<JavaObject>("<init>", std::forward<Args>(arguments)...);
    }

    explicit operator bool() const { return static_cast<bool>(_statics); }

private:
    JavaObject _statics;
};

template <typename Body>
    requires std::invocable<Body> || std::invocable<Body, const JavaArguments&>
JavaMethod::JavaMethod(Body body) {
    if constexpr (std::invocable<Body>) {
        *this = JavaMethod([body = std::move(body)](const JavaArguments&) { return body(); });
    } else if constexpr (std::is_void_v<std::invoke_result_t<Body, const JavaArguments&>>) {
        _body = [body = std::move(body)](const JavaArguments& arguments) {
            body(arguments);
            return JavaValue();
        };
    } else {
        _body = std::move(body);
    }
}

template <typename Result, typename... Args>
Result JavaObject::Call(std::string_view method, Args&&... arguments) const {
    const auto result = Invoke(method, JavaArguments{JavaValue(std::forward<Args>(arguments))...});
    if constexpr (!std::is_void_v<Result>) {
        return result.template As<Result>();
    }
}

}  // namespace Korvath::Engine
