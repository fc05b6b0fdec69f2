#pragma once

#include <memory>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include "platform/text.h"

namespace Korvath::Backend {

/// One shared instance for each text, up to a bound; past it, texts get fresh instances. Any thread may use it.
template <typename T>
class InternTable {
public:
    static constexpr std::size_t CacheSize = 10'000;

    template <typename Make>
    [[nodiscard]] std::shared_ptr<const T> GetOrAdd(std::string_view text, Make make) {
        {
            const std::shared_lock lock(_mutex);
            if (const auto found = _instances.find(text); found != _instances.end()) {
                return found->second;
            }
        }
        std::shared_ptr<const T> made = make();
        const std::scoped_lock lock(_mutex);
        return _instances.size() < CacheSize ? _instances.emplace(text, std::move(made)).first->second : made;
    }

private:
    std::shared_mutex _mutex;
    std::unordered_map<std::string, std::shared_ptr<const T>, Text::Hash, std::equal_to<>> _instances;
};

}  // namespace Korvath::Backend
