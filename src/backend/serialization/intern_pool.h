#pragma once

#include <unordered_map>
#include <vector>

namespace Korvath::Backend {

/// Numbers distinct values from 0, in the order in which it first meets them.
template <typename T>
class InternPool {
public:
    int Intern(const T& item) {
        const auto [entry, isNew] = _indexOfItem.try_emplace(item, static_cast<int>(_pool.size()));
        if (isNew) {
            _pool.push_back(item);
        }
        return entry->second;
    }

    [[nodiscard]] const std::vector<T>& Values() const { return _pool; }

private:
    std::unordered_map<T, int> _indexOfItem;
    std::vector<T> _pool;
};

}  // namespace Korvath::Backend
