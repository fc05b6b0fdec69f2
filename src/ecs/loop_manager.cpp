/*
 * Keeps a world's loops in a flat list, searched from the front by type key, and disposes them in
 * list order.
 */
#include "ecs/loop_manager.h"

#include "platform/unhandled.h"

namespace Korvath::Ecs {

LoopManager::~LoopManager() {
    for (const auto& entry : _loops) {
        RunGuarded([&] { entry.second->Dispose(); });
    }
}

void LoopManager::Dispose() {
    for (std::size_t i = 0; i < _loops.size(); ++i) {
        _loops[i].second->Dispose();
    }
}

std::unique_ptr<ILoop> LoopManager::Replace(TypeKey key, std::unique_ptr<ILoop> loop) {
    for (auto& [storedKey, stored] : _loops) {
        if (storedKey == key) {
            // The new loop takes over the old one's place in the list, and so its turn in
            // disposal.
            return std::exchange(stored, std::move(loop));
        }
    }
    _loops.emplace_back(key, std::move(loop));
    return nullptr;
}

ILoop* LoopManager::Find(TypeKey key) const {
    for (const auto& [storedKey, stored] : _loops) {
        if (storedKey == key) {
            return stored.get();
        }
    }
    return nullptr;
}

}  // namespace Korvath::Ecs
