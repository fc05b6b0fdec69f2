#pragma once

#include <unordered_map>
#include <vector>

#include "bindings/array_slice.h"
#include "platform/immortal.h"

namespace Korvath::Bindings {

/// Free arrays by exact length, last released first.
template <typename T>
class ArrayPools {
public:
    [[nodiscard]] static ArrayPools& Shared() {
        static Immortal<ArrayPools> pools;
        return *pools;
    }

    /// Every element has its default value.
    [[nodiscard]] std::vector<T> Retain(int length) {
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

}  // namespace Korvath::Bindings
