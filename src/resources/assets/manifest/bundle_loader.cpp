/*
 * Bundles are loaded through the resource loader, or read straight from its file cache, and then
 * kept on a shelf until they are unloaded. LoadBundles answers from the shelf where it can, and
 * starts a load for each of the rest; a shared Call gathers the results into a single answer.
 * GetBundles does the same work while the caller waits. The shelf is shared with the callbacks of
 * running loads, and closing it during disposal stops late results from being kept.
 */
#include "resources/assets/manifest/bundle_loader.h"

#include <fmt/core.h>

#include "engine/assets/asset_bundle.h"
#include "platform/text.h"
#include "resources/batch.h"

namespace Korvath::Resources {

// One mutex guards the map and the closed flag, so loads that end on other threads can store their
// bundles here.
class BundleLoader::Shelf {
public:
    [[nodiscard]] BundlePtr Find(const BundleInfo& info) const {
        const std::lock_guard lock(_mutex);
        const auto* entry = _bundles.Find(info.Identity());
        return entry ? entry->second : nullptr;
    }

    /// The one that is kept: an earlier one stays, since its assets may be in use. Null once the shelf is closed.
    BundlePtr Store(const BundleInfoPtr& info, const BundlePtr& bundle) {
        const std::lock_guard lock(_mutex);
        if (!_isClosed) {
            // If two loads of one bundle overlap, the second finds the entry taken, and both
            // callers get the first one's object.
            _bundles.TryAdd(info->Identity(), {info, bundle});
        }
        return Find(*info);
    }

    // Finding and removing happen under one lock, so of two callers only one gets the bundle and
    // goes on to unload it.
    [[nodiscard]] BundlePtr Take(const BundleInfo& info) {
        const std::lock_guard lock(_mutex);
        auto bundle = Find(info);
        _bundles.Remove(info.Identity());
        return bundle;
    }

    // A separate list, so the caller can unload bundles while going through it without disturbing
    // the map.
    [[nodiscard]] BundleList List() const {
        const std::lock_guard lock(_mutex);
        BundleList loaded;
        for (const auto& [identity, entry] : _bundles) {
            loaded.push_back(entry.first);
        }
        return loaded;
    }

    void Close() {
        const std::lock_guard lock(_mutex);
        _isClosed = true;
    }

private:
    // Recursive because Store and Take call Find while they hold it.
    mutable std::recursive_mutex _mutex;
    OrderedMap<std::string, std::pair<BundleInfoPtr, BundlePtr>> _bundles;
    bool _isClosed = false;
};

BundleLoader::BundleLoader(ResourceLoader& resourceLoader)
    : _resourceLoader(resourceLoader), _shelf(std::make_shared<Shelf>()) {}

void BundleLoader::LoadBundles(const BundleList& bundles, LoadMode mode, OnProgress progress,
                               OnResponseOf<BundleMap> response) {
    struct Call {
        Batch Tally;
        OnResponseOf<BundleMap> Response;
        /// Filled with every name first, so that each load writes only its own entry.
        BundleMap Loaded;

        // The bundle decides, not the error: with a bundle there is no failure, even if an error
        // came along. The failure text has to be made first, because the bundle is then moved into
        // the map.
        void Finish(const BundleInfo& info, BundlePtr bundle, const std::exception_ptr& error) {
            std::optional<std::string> failure;
            if (!bundle) {
                failure = fmt::format("Can't load bundle '{}': {}\n", info.Name,
                                      error ? MessageOf(error) : "The bundle loader is disposed");
            }
            // Stored before the tally is told, since the last load to finish hands the whole map
            // to the response.
            Loaded.At(info.Name) = std::move(bundle);
            if (const auto failures = Tally.Finish(std::move(failure))) {
                failures->empty() ? Response(std::move(Loaded)) : Response(Failure(Text::Join(*failures, "")));
            }
        }
    };
    if (bundles.empty()) {
        // With no bundles, Finish would never run and the caller would get no answer.
        return response(BundleMap());
    }
    // Owned by the callbacks together, so it lives until the last of them is gone.
    const std::shared_ptr<Call> call(new Call{{bundles.size(), std::move(progress)}, std::move(response), {}});
    for (const auto& info : bundles) {
        call->Loaded.Set(info->Name, nullptr);
    }
    for (std::size_t i = 0; i < bundles.size(); ++i) {
        const auto& info = bundles[i];
        if (auto loaded = _shelf->Find(*info)) {
            call->Finish(*info, std::move(loaded), nullptr);
            continue;
        }
        _resourceLoader.LoadBundle(
            info, mode, [call, i](float fraction) { call->Tally.Report(i, fraction); },
            [call, info, shelf = _shelf](const ObjectResponse<BundlePtr>& result) {
                // After a failed load the shelf is still asked, as another load may have put the
                // same bundle there meanwhile. The callback holds the shelf and not the loader, so
                // it may run after the loader has gone.
                call->Finish(*info, result.Success() ? shelf->Store(info, result.Object()) : shelf->Find(*info),
                             result.Error());
            });
    }
}

BundleList BundleLoader::LoadedBundles() const {
    return _shelf->List();
}

std::string BundleLoader::ToString() const {
    const auto loaded = LoadedBundles();
    return fmt::format("Bundles in memory: {}\n{}", loaded.size(), Text::Join(loaded, ", ", &BundleInfo::Name));
}

// A failure is noted and the loop goes on, so one exception names every bundle that failed. Those
// that were read stay on the shelf even then.
BundleMap BundleLoader::GetBundles(const BundleList& bundles) {
    BundleMap loaded;
    std::string errors;
    for (const auto& info : bundles) {
        try {
            const auto bundle = _shelf->Find(*info);
            loaded.Set(info->Name, bundle ? bundle : _shelf->Store(info, ReadFromCache(*info)));
        } catch (const std::exception& error) {
            errors += fmt::format("Can't get bundle '{}': {}\n", info->Name, error.what());
        }
    }
    if (!errors.empty()) {
        throw Exception(errors);
    }
    return loaded;
}

void BundleLoader::UnloadBundle(const BundleInfo& bundle) {
    // Taken off the shelf before it is unloaded, so that Find can't hand it out afterwards. A
    // bundle that isn't there is skipped.
    if (const auto loaded = _shelf->Take(bundle)) {
        loaded->Unload(true);
    }
}

void BundleLoader::UnloadBundles(const BundleList& bundles) {
    for (const auto& bundle : bundles) {
        UnloadBundle(*bundle);
    }
}

void BundleLoader::Dispose() {
    _resourceLoader.Dispose();
    // Closed before the list is taken: a load that ends in between could otherwise add a bundle
    // that the list lacks, and it would stay loaded.
    _shelf->Close();
    UnloadBundles(LoadedBundles());
}

BundlePtr BundleLoader::ReadFromCache(const BundleInfo& bundle) const {
    const auto file = _resourceLoader.FileCacheFileInfoProvider().GetFileInfo(bundle);
    const auto& cache = _resourceLoader.FileCache();
    const auto record = cache.Contains(file) ? cache.GetCachedVersion(file) : std::nullopt;
    if (!record) {
        throw Exception("Requested bundle not in cache");
    }
    try {
        // For a zip entry the file to open is the archive itself, and the offset tells where the
        // bundle starts in it.
        auto loaded =
            Engine::AssetBundle::LoadFromFile(record->IsZipEntry() ? record->ZipPath : record->Path, record->Offset);
        // This throw is caught just below, so a null result gets the bundle's name in its message
        // like any other failure.
        return loaded ? loaded : throw Exception("LoadFromFile returned null");
    } catch (const std::exception& error) {
        throw Exception(fmt::format("Failed to load bundle '{}': {}", bundle.Name, error.what()),
                        std::current_exception());
    }
}

}  // namespace Korvath::Resources
