#pragma once

#include "resources/assets/assets_provider.h"

namespace Korvath::Resources {

/// Holds a template while a copy of it is being made or still exists.
class TemplateInstancesReferrer final : public IReferrer {
public:
    /// Every `AddInstance` then first forgets the copies that are gone.
    static inline std::atomic<bool> AutoClearDestroyedInstances = false;

    explicit TemplateInstancesReferrer(std::string templateName) : TemplateName(std::move(templateName)) {}

    const std::string TemplateName;

    void AddLock(int lockId);
    void Unlock(int lockId);
    /// The copy takes the place of the lock.
    void AddInstance(Engine::SceneObject& instance, int lockId);
    void ClearDestroyedInstances();
    [[nodiscard]] bool IsDisposed() const override;

private:
    mutable std::recursive_mutex _mutex;
    std::vector<Engine::Ref<Engine::SceneObject>> _templateInstances;
    std::vector<int> _lockIds;
};

/// The one referrer of each template name, in any letter case, for the whole process.
namespace TemplateInstancesReferrerFactory {

/// Every `GetReferrer` then first runs `ClearDisposedReferrers`.
inline std::atomic<bool> AutoClearDestroyedReferrers = false;

/// The referrer comes locked under a new id.
[[nodiscard]] std::shared_ptr<TemplateInstancesReferrer> GetReferrer(std::string_view templateName, int& lockId);
void ClearDisposedReferrers();

}  // namespace TemplateInstancesReferrerFactory

// An empty method is the engine's own way of copying.
using InstantiateMethod = std::function<Engine::SceneObject&(const Engine::SceneObject& original)>;
using InstantiateWithParentMethod =
    std::function<Engine::SceneObject&(const Engine::SceneObject& original, Engine::SceneObject* parent)>;

// These load a template and copy it. It stays in the provider's memory until its last copy is destroyed.
Engine::SceneObject& InstantiateTemplate(AssetsProvider& provider, const std::string& assetName,
                                         const InstantiateMethod& method = {});
Engine::SceneObject& InstantiateTemplate(AssetsProvider& provider, const std::string& assetName,
                                         Engine::SceneObject* parent, const InstantiateWithParentMethod& method = {});
AssetRequestPtr InstantiateTemplate(AssetsProvider& provider, const std::string& assetName,
                                    OnResponseOf<Engine::Ref<Engine::SceneObject>> response,
                                    const AssetLoadOptions& options = {}, InstantiateMethod method = {});

/// The instancing operations under the name that callers know them by.
namespace InstantiateTemplateExtensions {
using Resources::InstantiateTemplate;
}  // namespace InstantiateTemplateExtensions

}  // namespace Korvath::Resources
