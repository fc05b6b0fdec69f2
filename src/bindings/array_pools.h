#pragma once

#include <any>
#include <memory>
#include <unordered_map>
#include <vector>

#include "bindings/array_slice.h"
#include "platform/immortal.h"
#include "platform/type_name.h"

namespace Korvath::Bindings {

/// Free arrays by exact length, last released first. `ArrayPools<>` serves an element type chosen at run time.
template <typename T = void>
class ArrayPools {
public:
    [[nodiscard]] static ArrayPools& Shared() {
        static Immortal<ArrayPools> pools;
        return *pools;
    }

    /// Equal to what `Retain(0)` gives.
    [[nodiscard]] static const std::vector<T>& EmptyArray() {
        static const Immortal<std::vector<T>> empty;
        return *empty;
    }

    /// Every element has its default value.
    [[nodiscard]] std::vector<T> Retain(int length) {
        if (length == 0) {
            return {};
        }
        auto& pool = _poolsByLength[length];
        if (pool.empty()) {
            return std::vector<T>(length);
        }
        auto array = std::move(pool.back());
        pool.pop_back();
        return array;
    }

    void Release(std::vector<T> array) {
        if (const auto length = array.size()) {
            array.clear();
            array.resize(length);
            _poolsByLength[length].push_back(std::move(array));
        }
    }

    void ReleaseAll() { _poolsByLength.clear(); }

private:
    std::unordered_map<std::size_t, std::vector<std::vector<T>>> _poolsByLength;
};

/// Arrays whose element type is known only at run time. An element is held as `std::any`; a fresh or released one
/// holds the type's default value, or nothing for a type that refers to an object.
template <>
class ArrayPools<void> {
public:
    using Array = std::vector<std::any>;

    /// The shared pool of the element type, made with `elementDefault` on the first request for it.
    [[nodiscard]] static ArrayPools& GetShared(TypeKey elementType, const std::any& elementDefault);
    template <typename T>
    [[nodiscard]] static ArrayPools& GetShared() {
        if constexpr (std::is_pointer_v<T> || IsSharedPointer<T>) {
            return GetShared(KeyOf<T>(), {});
        } else {
            return GetShared(KeyOf<T>(), T{});
        }
    }
    /// The shared pools made so far, by element type.
    [[nodiscard]] static std::unordered_map<TypeKey, std::unique_ptr<ArrayPools>>& SharedMap();

    ArrayPools(TypeKey elementType, std::any elementDefault)
        : _elementType(elementType), _elementDefault(std::move(elementDefault)) {}

    [[nodiscard]] TypeKey ElementType() const { return _elementType; }
    [[nodiscard]] const Array& EmptyArray() const { return _emptyArray; }

    /// Length 0 gives an empty array.
    [[nodiscard]] Array Retain(int length);
    /// Every element goes back to the default. An empty array is ignored.
    void Release(Array array);
    void ReleaseAll() { _poolsByLength.clear(); }

private:
    template <typename T>
    static constexpr bool IsSharedPointer = false;
    template <typename T>
    static constexpr bool IsSharedPointer<std::shared_ptr<T>> = true;

    TypeKey _elementType;
    std::any _elementDefault;
    Array _emptyArray;
    std::unordered_map<std::size_t, std::vector<Array>> _poolsByLength;
};

}  // namespace Korvath::Bindings
