#pragma once

#include <algorithm>
#include <mutex>
#include <span>
#include <vector>

#include <fmt/core.h>

#include "platform/errors.h"

namespace Korvath::Common {

/// Keeps the newest values, up to a capacity. Index 0 is the newest. Any thread may use it.
template <typename T>
class RingBuffer {
public:
    explicit RingBuffer(int capacity) { SetCapacity(capacity); }

    [[nodiscard]] int Count() const {
        const std::lock_guard lock(_mutex);
        return _count;
    }

    [[nodiscard]] T operator[](int index) const {
        const std::lock_guard lock(_mutex);
        return At(index);
    }

    void Add(T value) {
        const std::lock_guard lock(_mutex);
        _newest = (_newest + 1) % Capacity();
        _data[_newest] = std::move(value);
        _count = std::min(_count + 1, Capacity());
    }

    /// Copies from `startIndex` on, as many as `count`, `Count()` and the target allow.
    void FillData(int count, std::span<T> target, int startIndex = 0) const {
        const std::lock_guard lock(_mutex);
        if (startIndex < 0 || startIndex >= _count) {
            throw ArgumentOutOfRangeException("The index is outside the buffer.", "startIndex");
        }
        for (int i = 0; i < std::min({_count, count, static_cast<int>(target.size())}); ++i) {
            target[i] = At(startIndex + i);
        }
    }

    /// Keeps as many of the newest values as fit.
    void SetCapacity(int capacity) {
        if (capacity < 1) {
            throw ArgumentOutOfRangeException("A ring buffer holds at least one value.", "capacity");
        }
        const std::lock_guard lock(_mutex);
        std::vector<T> data(capacity);
        const int kept = std::min(_count, capacity);
        for (int age = 0; age < kept; ++age) {
            data[kept - 1 - age] = At(age);
        }
        _data = std::move(data);
        _count = kept;
        _newest = kept - 1;
    }

private:
    [[nodiscard]] int Capacity() const { return static_cast<int>(_data.size()); }

    [[nodiscard]] T At(int index) const {
        if (index < 0 || index >= _count) {
            throw ArgumentOutOfRangeException("The index is outside the buffer.",
                                              fmt::format("index: {}; buffer size: {}", index, _count));
        }
        return _data[(_newest - index + Capacity()) % Capacity()];
    }

    mutable std::mutex _mutex;
    std::vector<T> _data;
    int _newest = -1;
    int _count = 0;
};

}  // namespace Korvath::Common
