#pragma once

#include <algorithm>
#include <functional>
#include <numeric>
#include <vector>

namespace Korvath {

/// Sorts, keeping equal items in their order. `std::stable_sort` of libstdc++ 12 does not compile cleanly with clang.
template <typename T, typename Less = std::less<>>
void StableSort(std::vector<T>& items, Less less = {}) {
    std::vector<std::size_t> order(items.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](std::size_t left, std::size_t right) {
        return left < right ? !less(items[right], items[left]) : less(items[left], items[right]);
    });
    std::vector<T> sorted;
    sorted.reserve(items.size());
    for (const auto index : order) {
        sorted.push_back(std::move(items[index]));
    }
    items = std::move(sorted);
}

}  // namespace Korvath
