/*
 * Loads assets from JSON files under the asset root, remembers them by address and drops them once
 * the store is their only holder.
 */
#include "engine/assets/resource_store.h"

#include "engine/runtime.h"
#include "platform/files.h"

namespace Korvath::Engine {

std::shared_ptr<Asset> ResourceStore::Load(const std::string& address) {
    if (const auto* made = _made.Find(address)) {
        return *made;
    }
    const auto file = Files::ResolveInside(Runtime::Current().Settings().AssetRoot, address + ".json");
    if (std::error_code ignored; !file || !is_regular_file(*file, ignored)) {
        return Assets().LoadText(address);
    }
    auto asset = _made.Set(address, Assets().Parse(Files::Read(*file), address));
    // Runs after the asset is stored, so a nested load of the same address finds it.
    asset->OnEnabled();
    return asset;
}

void ResourceStore::UnloadUnused() {
    for (auto& [address, asset] : std::exchange(_made, {})) {
        // One count is the store's own; 2 means somebody else still holds the asset.
        if (asset.use_count() > 1) {
            _made.Set(address, std::move(asset));
        } else {
            AssetLibrary::Unload(*asset);
        }
    }
}

}  // namespace Korvath::Engine
