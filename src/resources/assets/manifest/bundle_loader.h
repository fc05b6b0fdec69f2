#pragma once

#include "resources/assets/manifest/resource_system_manifest.h"
#include "resources/resource_loader.h"

namespace Korvath::Resources {

/// Loaded bundles by name.
using BundleMap = OrderedMap<std::string, BundlePtr>;

/// Loads bundles and keeps each until it is told to unload it. It counts no references. Lists hold no repeats.
class BundleLoader final : public IDisposable {
public:
    /// The resource loader outlives it.
    explicit BundleLoader(ResourceLoader& resourceLoader);

    /// Any thread. Answers once, with all the bundles or with every failure; at once if all are loaded.
    void LoadBundles(const BundleList& bundles, LoadMode mode, OnProgress progress, OnResponseOf<BundleMap> response);
    [[nodiscard]] BundleList LoadedBundles() const;
    [[nodiscard]] std::string ToString() const;

    // Main thread only.
    /// From the file cache alone. Throws when all have been tried.
    BundleMap GetBundles(const BundleList& bundles);
    /// The assets made from it go too.
    void UnloadBundle(const BundleInfo& bundle);
    void UnloadBundles(const BundleList& bundles);
    void Dispose() override;

private:
    class Shelf;

    [[nodiscard]] BundlePtr ReadFromCache(const BundleInfo& bundle) const;

    ResourceLoader& _resourceLoader;
    /// Shared with loads in flight.
    std::shared_ptr<Shelf> _shelf;
};

}  // namespace Korvath::Resources
