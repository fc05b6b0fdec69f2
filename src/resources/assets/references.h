#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/scene/scene_object.h"

namespace Korvath::Resources {

using Keys = std::vector<std::string>;

/// A holder of assets. What only disposed holders refer to goes at the next release.
class IReferrer {
public:
    virtual ~IReferrer() = default;
    [[nodiscard]] virtual bool IsDisposed() const = 0;
};

using ReferrerPtr = std::shared_ptr<const IReferrer>;

/// One holder's claim on one asset.
struct ReferenceInfo {
    ReferrerPtr Referrer;
    /// Without one, a stored reference is released under the key of its asset.
    std::optional<std::string> RequestKey;

    bool operator==(const ReferenceInfo&) const = default;
};

/// Holds assets for as long as a scene object exists. Main thread only.
class SceneObjectReferrer final : public IReferrer {
public:
    /// The one referrer of that object. Throws `ArgumentNullException` when the object is gone.
    [[nodiscard]] static std::shared_ptr<const SceneObjectReferrer> Create(Engine::Ref<Engine::SceneObject> referrer);
    [[nodiscard]] static bool IsDestroyed(const Engine::Ref<Engine::SceneObject>& object) { return !object; }

    [[nodiscard]] bool IsDisposed() const override { return IsDestroyed(SceneObject); }
    bool operator==(const SceneObjectReferrer& other) const { return SceneObject == other.SceneObject; }

    const Engine::Ref<Engine::SceneObject> SceneObject;

private:
    explicit SceneObjectReferrer(Engine::Ref<Engine::SceneObject> object) : SceneObject(std::move(object)) {}
};

/// Throws `ArgumentNullException` unless the argument of that name is present.
void RequireArgument(bool isPresent, std::string_view name);

}  // namespace Korvath::Resources
