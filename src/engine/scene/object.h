#pragma once

#include <memory>
#include <type_traits>

namespace Korvath::Engine {

class Field;

/// Something that data can describe. Register its type with `Types()` and data can also name it.
class Authored {
public:
    virtual ~Authored() = default;

    /// Takes the authored fields. Referenced objects exist by now, but may not have read their own.
    virtual void Read(Field&) {}
};

/// Something that the engine owns and may destroy while others still hold a `Ref` to it.
class Object {
public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() { *_isAlive = false; }

    /// False once destroyed. The memory lasts to the end of that frame.
    [[nodiscard]] bool IsAlive() const { return *_isAlive; }

protected:
    void MarkDestroyed() { *_isAlive = false; }

private:
    template <typename T>
    friend class Ref;

    std::shared_ptr<bool> _isAlive = std::make_shared<bool>(true);
};

[[noreturn]] void ThrowMissingObject();

/// A handle that turns null when its object is destroyed. `T` is an `Object`, or an interface that one implements.
template <typename T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) : _object(object), _isAlive(object ? AsObject(*object)._isAlive : nullptr) {}
    Ref(T& object) : Ref(&object) {}

    [[nodiscard]] T* Get() const { return _object && *_isAlive ? _object : nullptr; }
    explicit operator bool() const { return Get() != nullptr; }

    /// Throws `MissingObjectException` when null.
    T& operator*() const {
        if (!Get()) {
            ThrowMissingObject();
        }
        return *_object;
    }
    T* operator->() const { return &**this; }

    bool operator==(const Ref& other) const { return Get() == other.Get(); }

private:
    static const Object& AsObject(T& object) {
        if constexpr (std::is_base_of_v<Object, T>) {
            return object;
        } else {
            return dynamic_cast<const Object&>(object);
        }
    }

    T* _object = nullptr;
    std::shared_ptr<const bool> _isAlive;
};

}  // namespace Korvath::Engine
