/*
 * Recycles arrays of a run-time element type: `Release` files an array under its length, and
 * `Retain` takes the newest of that length or makes one.
 */
#include "bindings/array_pools.h"

#include <algorithm>

namespace Korvath::Bindings {

ArrayPools<>& ArrayPools<>::GetShared(TypeKey elementType, const std::any& elementDefault) {
    // The lookup inserts a null pointer for a new type. Once the pool exists, the default passed
    // in is ignored.
    auto& pool = SharedMap()[elementType];
    if (pool == nullptr) {
        pool = std::make_unique<ArrayPools>(elementType, elementDefault);
    }
    return *pool;
}

std::unordered_map<TypeKey, std::unique_ptr<ArrayPools<>>>& ArrayPools<>::SharedMap() {
    static Immortal<std::unordered_map<TypeKey, std::unique_ptr<ArrayPools>>> map;
    return *map;
}

ArrayPools<>::Array ArrayPools<>::Retain(int length) {
    if (length == 0) {
        return _emptyArray;
    }
    auto& pool = _poolsByLength[length];
    if (pool.empty()) {
        return Array(length, _elementDefault);
    }
    auto array = std::move(pool.back());
    pool.pop_back();
    return array;
}

void ArrayPools<>::Release(Array array) {
    if (array.empty()) {
        return;
    }
    // Resetting here lets `Retain` hand out a pooled array as it is.
    std::ranges::fill(array, _elementDefault);
    _poolsByLength[array.size()].push_back(std::move(array));
}

}  // namespace Korvath::Bindings
