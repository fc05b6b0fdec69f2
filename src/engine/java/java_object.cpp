/*
 * Models Java objects in C++: handles share an `Instance` that holds a class name and its methods
 * and fields by name, so a change made through one handle shows in its copies. `Invoke` first asks
 * `JavaVm` for a replacement, then tries the object's own methods, and last the two built-in ones.
 * The instance's mutex guards both maps but is not held while a method body runs.
 */
#include "engine/java/java_object.h"

#include <fmt/core.h>

#include "engine/java/java_vm.h"
#include "platform/numbers.h"
#include "platform/overloaded.h"
#include "platform/text.h"

namespace Korvath::Engine {
namespace {

// Counts instances, not handles; boxes and class objects are included.
std::atomic<int> liveCount = 0;

template <typename T>
std::optional<T> FindIn(const std::map<std::string, T, std::less<>>& members, std::string_view name,
                        std::mutex& mutex) {
    // The result is a copy, so the caller can use it after the lock is gone. A body may thus call
    // `SetMethod` on its own object, even to replace itself.
    const std::lock_guard lock(mutex);
    const auto found = members.find(name);
    return found == members.end() ? std::nullopt : std::optional(found->second);
}

}  // namespace

struct JavaObject::Instance {
    Instance(std::string className, JavaMethods methods)
        : ClassName(std::move(className)), Methods(std::move(methods)) {
        ++liveCount;
    }
    ~Instance() { --liveCount; }

    const std::string ClassName;
    std::mutex Mutex;
    JavaMethods Methods;
    std::map<std::string, JavaValue, std::less<>> Fields;
};

JavaValue JavaMethod::operator()(const JavaArguments& arguments) const {
    return _body(arguments);
}

JavaObject JavaObject::Implement(std::string className, JavaMethods methods) {
    JavaObject object;
    object._instance = std::make_shared<Instance>(std::move(className), std::move(methods));
    return object;
}

JavaObject JavaObject::Runnable(std::function<void()> action) {
    return Implement("java.lang.Runnable", {{"run", std::move(action)}});
}

JavaObject JavaObject::Box(const JavaValue& value) {
    const auto box = [&](const char* className, const char* getter) {
        // The methods copy the value, since they outlive this call.
        return Implement(className, {{getter, [=] { return value; }}, {"toString", [=] { return value.ToString(); }}});
    };
    // A null value gives a null handle and an object is passed through as it is. An array matches
    // no case, so `As` throws the class cast exception.
    return value.Is<bool>()           ? box("java.lang.Boolean", "booleanValue")
           : value.Is<int>()          ? box("java.lang.Integer", "intValue")
           : value.Is<std::int64_t>() ? box("java.lang.Long", "longValue")
           : value.Is<float>()        ? box("java.lang.Float", "floatValue")
           : value.Is<std::string>()  ? box("java.lang.String", "intern")
                                      : value.As<JavaObject>();
}

int JavaObject::LiveCount() {
    return liveCount;
}

JavaValue JavaObject::Invoke(std::string_view method, const JavaArguments& arguments) const {
    auto& target = Target();
    const auto& name = target.ClassName;
    // Comes first, so a replacement wins over the object's own method, and `Calling` is raised
    // even for a method that does not exist.
    if (const auto replacement = JavaVm::BeginCall({name, std::string(method), arguments})) {
        return (*replacement)(arguments);
    }
    if (const auto body = FindIn(target.Methods, method, target.Mutex)) {
        return (*body)(arguments);
    }
    // Reached only when the object has no method of that name, so an object can override both
    // built-in ones.
    if (method == "toString") {
        return name;
    }
    if (method == "getClass") {
        const auto defined = JavaVm::FindClass(name);
        // For an undefined class each call makes a new object, so two answers do not compare
        // equal.
        return defined ? defined : Implement(name, {{"getName", [name] { return name; }}});
    }
    throw JavaException(fmt::format("java.lang.NoSuchMethodError: {}.{}", name, method));
}

JavaValue JavaObject::GetField(std::string_view name) const {
    auto& target = Target();
    if (auto value = FindIn(target.Fields, name, target.Mutex)) {
        return *std::move(value);
    }
    throw JavaException(fmt::format("java.lang.NoSuchFieldError: {}.{}", target.ClassName, name));
}

void JavaObject::SetField(std::string name, JavaValue value) const {
    // `Target` throws for a null handle, so `_instance` can be used directly below.
    const std::lock_guard lock(Target().Mutex);
    _instance->Fields.insert_or_assign(std::move(name), std::move(value));
}

void JavaObject::SetMethod(std::string name, JavaMethod method) const {
    // A call that is already running keeps its copy of the old body.
    const std::lock_guard lock(Target().Mutex);
    _instance->Methods.insert_or_assign(std::move(name), std::move(method));
}

const std::string& JavaObject::ClassName() const {
    return Target().ClassName;
}

JavaObject::Instance& JavaObject::Target() const {
    if (!_instance) {
        throw JavaException("java.lang.NullPointerException: the handle is null");
    }
    return *_instance;
}

std::string JavaValue::ToString() const {
    return std::visit(Overloaded{
                          [](std::monostate) -> std::string { return "null"; },
                          [](bool value) -> std::string { return value ? "true" : "false"; },
                          [](const std::string& text) { return text; },
                          [](const JavaObject& object) { return object.ClassName(); },
                          []<typename T>(const std::vector<T>& items) {
                              // Wrapping each item turns a null object into a null value, which
                              // shows as "null"; asking the null handle for its class name would
                              // throw.
                              const auto toText = [](const T& item) { return JavaValue(item).ToString(); };
                              return "[" + Text::Join(items, ", ", toText) + "]";
                          },
                          [](auto number) { return Numbers::ToText(number); },
                      },
                      _value);
}

void JavaValue::ThrowWrongType() const {
    // Null gets here only when `As` wants a type that has no null, such as `As<int>()`.
    throw JavaException(IsNull() ? "java.lang.NullPointerException: the value is null"
                                 : "java.lang.ClassCastException: the value is of another type");
}

// The handle keeps the class object alive, so removing or redefining the class later does not
// affect it.
JavaClass::JavaClass(std::string_view name) : _statics(JavaVm::FindClass(name)) {
    if (!_statics) {
        throw JavaException(fmt::format("java.lang.ClassNotFoundException: {}", name));
    }
}

}  // namespace Korvath::Engine
