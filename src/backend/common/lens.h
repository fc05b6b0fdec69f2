#pragma once

#include <functional>

namespace Korvath::Backend {

/// Reads a part of an immutable whole, and makes a new whole with that part replaced.
template <typename TObject, typename TValue>
struct Lens {
    std::function<TValue(const TObject&)> Get;
    std::function<TObject(const TObject&, const TValue&)> Set;
};

template <typename TOuter, typename TInner, typename TValue>
[[nodiscard]] Lens<TOuter, TValue> Compose(const Lens<TOuter, TInner>& outer, const Lens<TInner, TValue>& inner) {
    return {
        [=](const TOuter& whole) { return inner.Get(outer.Get(whole)); },
        [=](const TOuter& whole, const TValue& value) { return outer.Set(whole, inner.Set(outer.Get(whole), value)); },
    };
}

}  // namespace Korvath::Backend
