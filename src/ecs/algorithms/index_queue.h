#pragma once

#include "native_memory/vector.h"

namespace Korvath::Ecs {

/// Freed indexes that wait to be used again, oldest first.
class IndexQueue {
public:
    [[nodiscard]] int Length() const { return _indices.Length() - _head; }

    void Push(NativeMemory::Slice<const int> indices) {
        // Closing the gap only once it outweighs the rest keeps the cost per index constant.
        if (_head > Length()) {
            _indices.RemoveRange(0, std::exchange(_head, 0));
        }
        _indices.Append(indices);
    }

    /// Room for this many waiting indexes, and as many that were taken but not yet closed over, so that pushes up to
    /// it do not grow.
    void Reserve(int count) { _indices.Reserve(2 * std::int64_t{count}); }

    /// The slice is good until the next `Push`.
    NativeMemory::Slice<const int> Pop(int count) {
        assert(count <= Length());
        return _indices.Slice(std::exchange(_head, _head + count), count);
    }

private:
    NativeMemory::FixedVector<int> _indices;
    int _head = 0;
};

}  // namespace Korvath::Ecs
