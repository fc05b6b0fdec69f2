#pragma once

#include <tuple>

#include "native_memory/slice.h"

namespace Korvath::NativeMemory {

/// Keeps a chosen subset of a stream of rows without a branch per row: every candidate is written at the cursor, which
/// moves on only for those that stay. With several types, the arrays are parallel and share the cursor.
///
///     auto expired = arena.CreateReducer<Entity>(count);
///     expired.Keep(timer.RemainingTime <= 0, entity);
///     world.DestroyEntities(expired.Values());
template <Unmanaged... Ts>
class Reducer {
public:
    /// `capacity` is the number of candidates, not of those kept.
    explicit Reducer(int capacity, Ts*... values) : _capacity(capacity), _values(values...) {}

    [[nodiscard]] int Count() const { return _count; }

    void Set(const Ts&... values) {
        assert(_count < _capacity);
        std::apply([&](Ts*... arrays) { ((arrays[_count] = values), ...); }, _values);
    }
    void Advance(bool condition = true) { _count += condition; }
    /// `Set`, then `Advance`.
    void Keep(bool condition, const Ts&... values) {
        Set(values...);
        Advance(condition);
    }

    /// The rows kept so far.
    [[nodiscard]] auto Values() const
        requires(sizeof...(Ts) == 1)
    {
        return std::get<0>(Deconstruct());
    }
    /// One slice per array: `auto [entities, targets] = found.Deconstruct();`
    [[nodiscard]] std::tuple<Slice<Ts>...> Deconstruct() const {
        return std::apply([&](Ts*... arrays) { return std::tuple{Slice<Ts>(arrays, _count)...}; }, _values);
    }

private:
    [[maybe_unused]] int _capacity;
    std::tuple<Ts*...> _values;
    int _count = 0;
};

}  // namespace Korvath::NativeMemory
