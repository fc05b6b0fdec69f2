#include "resources/assets/template_instancing.h"

#include <algorithm>

#include "platform/immortal.h"

namespace Korvath::Resources {
namespace {

using Engine::SceneObject;

struct Registry {
    std::recursive_mutex Mutex;
    std::unordered_map<std::string, std::shared_ptr<TemplateInstancesReferrer>> Referrers;
    int LastLockId = 0;
};

Registry& TheRegistry() {
    static Immortal<Registry> registry;
    return *registry;
}

/// One copy being made. Its lock goes with it at the latest, so that a dropped request holds nothing.
class Instancing {
public:
    explicit Instancing(std::string_view name) {
        Referrer = TemplateInstancesReferrerFactory::GetReferrer(name, _lockId);
    }
    Instancing(const Instancing&) = delete;
    Instancing& operator=(const Instancing&) = delete;
    ~Instancing() { Release(); }

    void Release() const { Referrer->Unlock(_lockId); }

    SceneObject& Copy(const SceneObject& original, const InstantiateMethod& method) const {
        auto& copy = method ? method(original) : original.Instantiate();
        Referrer->AddInstance(copy, _lockId);
        return copy;
    }

    std::shared_ptr<TemplateInstancesReferrer> Referrer;

private:
    int _lockId = 0;
};

}  // namespace

void TemplateInstancesReferrer::AddLock(int lockId) {
    const std::lock_guard lock(_mutex);
    _lockIds.push_back(lockId);
}

void TemplateInstancesReferrer::Unlock(int lockId) {
    const std::lock_guard lock(_mutex);
    if (const auto held = std::ranges::find(_lockIds, lockId); held != _lockIds.end()) {
        _lockIds.erase(held);
    }
}

void TemplateInstancesReferrer::AddInstance(SceneObject& instance, int lockId) {
    const std::lock_guard lock(_mutex);
    if (AutoClearDestroyedInstances) {
        ClearDestroyedInstances();
    }
    _templateInstances.emplace_back(instance);
    Unlock(lockId);
}

void TemplateInstancesReferrer::ClearDestroyedInstances() {
    const std::lock_guard lock(_mutex);
    std::erase_if(_templateInstances, SceneObjectReferrer::IsDestroyed);
}

bool TemplateInstancesReferrer::IsDisposed() const {
    const std::lock_guard lock(_mutex);
    return _lockIds.empty() && std::ranges::all_of(_templateInstances, SceneObjectReferrer::IsDestroyed);
}

std::shared_ptr<TemplateInstancesReferrer> TemplateInstancesReferrerFactory::GetReferrer(std::string_view templateName,
                                                                                         int& lockId) {
    if (AutoClearDestroyedReferrers) {
        ClearDisposedReferrers();
    }
    const auto name = Text::ToLower(templateName);
    auto& registry = TheRegistry();
    const std::lock_guard lock(registry.Mutex);
    auto& referrer = registry.Referrers[name];
    if (!referrer) {
        referrer = std::make_shared<TemplateInstancesReferrer>(name);
    }
    lockId = ++registry.LastLockId;
    referrer->AddLock(lockId);
    return referrer;
}

void TemplateInstancesReferrerFactory::ClearDisposedReferrers() {
    auto& registry = TheRegistry();
    const std::lock_guard lock(registry.Mutex);
    std::erase_if(registry.Referrers, [](const auto& entry) { return entry.second->IsDisposed(); });
}

SceneObject& InstantiateTemplate(AssetsProvider& provider, const std::string& assetName,
                                 const InstantiateMethod& method) {
    const Instancing instancing(assetName);
    return instancing.Copy(*provider.LoadAsset<SceneObject>(assetName, instancing.Referrer), method);
}

SceneObject& InstantiateTemplate(AssetsProvider& provider, const std::string& assetName, SceneObject* parent,
                                 const InstantiateWithParentMethod& method) {
    return InstantiateTemplate(provider, assetName, [&](const SceneObject& original) -> SceneObject& {
        return method ? method(original, parent) : original.Instantiate(parent);
    });
}

AssetRequestPtr InstantiateTemplate(AssetsProvider& provider, const std::string& assetName,
                                    OnResponseOf<Engine::Ref<SceneObject>> response, const AssetLoadOptions& options,
                                    InstantiateMethod method) {
    const auto instancing = std::make_shared<const Instancing>(assetName);
    const auto answer = [=](const ObjectResponse<std::shared_ptr<SceneObject>>& loaded) {
        auto error = loaded.Error();
        Engine::Ref<SceneObject> copy;
        try {
            copy = error ? nullptr : &instancing->Copy(*loaded.Object(), method);
        } catch (...) {
            error = std::current_exception();
        }
        instancing->Release();
        error ? response(error) : response(copy);
    };
    auto request = provider.LoadAsset<SceneObject>(assetName, instancing->Referrer, answer, options);
    if (request) {
        request->Canceled().Subscribe([instancing] { instancing->Release(); }).Detach();
    }
    return request;
}

}  // namespace Korvath::Resources
