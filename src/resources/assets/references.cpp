/*
 * Keeps one shared referrer per living scene object. ReferenceInfo compares referrers by pointer,
 * so a second one for the same object would count as another holder.
 */
#include "resources/assets/references.h"

#include <mutex>
#include <unordered_map>

#include "platform/errors.h"
#include "platform/immortal.h"

namespace Korvath::Resources {

std::shared_ptr<const SceneObjectReferrer> SceneObjectReferrer::Create(Engine::Ref<Engine::SceneObject> referrer) {
    struct Registry {
        std::recursive_mutex Mutex;
        std::unordered_map<const Engine::SceneObject*, std::shared_ptr<const SceneObjectReferrer>> Referrers;
    };
    static Immortal<Registry> registry;

    RequireArgument(!IsDestroyed(referrer), "referrer");
    const std::lock_guard lock(registry->Mutex);
    // First, since a new object may lie where a destroyed one did.
    std::erase_if(registry->Referrers, [](const auto& entry) { return entry.second->IsDisposed(); });
    // Creates an empty slot for an unknown object, filled below. The registry shares ownership
    // until a later call finds the object gone.
    auto& known = registry->Referrers[referrer.Get()];
    if (!known) {
        // The constructor is private, which rules out make_shared.
        known.reset(new SceneObjectReferrer(std::move(referrer)));
    }
    return known;
}

void RequireArgument(bool isPresent, std::string_view name) {
    if (!isPresent) {
        throw ArgumentNullException(std::string("Value cannot be null: ").append(name), name);
    }
}

}  // namespace Korvath::Resources
