/*
 * Checks a loaded asset against the type it was asked for, so that a missing, dead or wrongly
 * typed one ends its request as a failure.
 */
#include "resources/assets/asset_requests.h"

#include <fmt/core.h>

namespace Korvath::Resources {

void LoadAssetRequest::CompleteWith(AssetPtr asset) {
    try {
        // The check gets a copy, so `asset` is still there to be moved below.
        CastAsset(Type, AssetKey, asset);
    } catch (const Exception&) {
        return Complete(std::current_exception());
    }
    NetResourceRequest::CompleteWith(std::move(asset));
}

AssetPtr LoadAssetRequest::CastAsset(const AssetType& type, std::string_view assetKey, AssetPtr asset) {
    if (!asset || !asset->IsAlive()) {
        throw Exception(fmt::format("Unknown error occured while loading asset '{}'", assetKey));
    }
    if (const auto& loaded = *asset; !type.Accepts(loaded)) {
        throw Exception(
            fmt::format("Asset '{}' requested for load with wrong type '{}', instead of '{}' real asset type", assetKey,
                        type.Name, AssetType::NameOfClass(typeid(loaded))));
    }
    return asset;
}

}  // namespace Korvath::Resources
