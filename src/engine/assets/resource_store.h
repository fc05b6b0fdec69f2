#pragma once

#include "engine/scene/assets.h"

namespace Korvath::Engine {

/// Assets from the files under the asset root that, unlike those of the `AssetLibrary`, can be let go again.
/// Main thread only.
class ResourceStore {
public:
    /// Made once while it is in use. Null when it is missing; throws `AuthoringException` when it is faulty.
    [[nodiscard]] std::shared_ptr<Asset> Load(const std::string& address);
    /// Unloads what nobody else holds.
    void UnloadUnused();

private:
    OrderedMap<std::string, std::shared_ptr<Asset>> _made;
};

}  // namespace Korvath::Engine
