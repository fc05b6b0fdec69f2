#pragma once

#include <memory>
#include <vector>

#include "platform/disposable.h"
#include "platform/type_name.h"

namespace Korvath::Ecs {

class World;

/// What a world knows of its loops.
class ILoop : public IDisposable {
public:
    /// Called once, before the loop is registered.
    virtual void Initialize(World& world) = 0;
};

/// A world's loops by their exact type.
class LoopManager {
public:
    LoopManager() = default;
    LoopManager(const LoopManager&) = delete;
    LoopManager& operator=(const LoopManager&) = delete;
    ~LoopManager();

    /// Returns the loop that was stored under `T` before, if any.
    template <std::derived_from<ILoop> T>
    std::unique_ptr<ILoop> AddLoop(std::unique_ptr<T> loop) {
        return Replace(KeyOf<T>(), std::move(loop));
    }

    /// Null if there is none.
    template <std::derived_from<ILoop> T>
    [[nodiscard]] T* GetLoop() const {
        return static_cast<T*>(Find(KeyOf<T>()));
    }

    /// In the order of adding. The first failure ends it.
    void Dispose();

private:
    std::unique_ptr<ILoop> Replace(TypeKey key, std::unique_ptr<ILoop> loop);
    [[nodiscard]] ILoop* Find(TypeKey key) const;

    std::vector<std::pair<TypeKey, std::unique_ptr<ILoop>>> _loops;
};

}  // namespace Korvath::Ecs
