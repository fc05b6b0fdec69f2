#pragma once

#include <atomic>
#include <map>

#include "backend/common/thread_safe.h"
#include "backend/model/catalog/catalog.h"
#include "platform/immortal.h"

// What is derived from a catalog, kept for the life of the process. Catalogs of equal version share their entries, so
// only a host that has one catalog for each version may switch it on.
namespace Korvath::GameModel::CatalogCache {

inline std::atomic<bool> Enabled = false;

template <typename TEntry, typename TKey>
auto& Cache() {
    static Immortal<Backend::ThreadSafe<std::map<std::pair<Backend::CatalogVersion, TKey>, TEntry>>> cache;
    return *cache;
}

/// `make(catalog, key)`, computed once while the cache is on.
template <typename TKey, typename Make>
[[nodiscard]] auto Get(const Backend::CatalogPtr& catalog, const TKey& key, Make make) {
    using Entry = decltype(make(catalog, key));
    if (!Enabled) {
        return make(catalog, key);
    }
    return Cache<Entry, TKey>().Update([&](auto& entries) -> Entry {
        const std::pair catalogKey(catalog->Version(), key);
        const auto found = entries.find(catalogKey);
        return found != entries.end() ? found->second : entries.emplace(catalogKey, make(catalog, key)).first->second;
    });
}

}  // namespace Korvath::GameModel::CatalogCache
