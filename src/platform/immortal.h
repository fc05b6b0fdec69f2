#pragma once

#include <utility>

namespace Korvath {

/// A process-wide value that is never destroyed, so that nothing depends on the order of static destructors.
template <typename T>
class Immortal {
public:
    template <typename... Args>
    explicit Immortal(Args&&... args) : _value(std::forward<Args>(args)...) {}
    Immortal(const Immortal&) = delete;
    Immortal& operator=(const Immortal&) = delete;
    ~Immortal() {}

    T& operator*() { return _value; }
    const T& operator*() const { return _value; }
    T* operator->() { return &_value; }
    const T* operator->() const { return &_value; }

private:
    union {
        T _value;
    };
};

}  // namespace Korvath
