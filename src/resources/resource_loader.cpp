#include "resources/resource_loader.h"

#include <deque>
#include <unordered_map>

#include <fmt/core.h>

#include "common/coroutine_manager.h"
#include "common/file_tools.h"
#include "common/invoke_safe.h"
#include "platform/text.h"
#include "resources/batch.h"

namespace Korvath::Resources {
namespace {

/// Everybody who waits for one load or download of a content.
class LoadRequestBase {
public:
    explicit LoadRequestBase(ContentPtr content) : Content(std::move(content)) {}
    virtual ~LoadRequestBase() = default;

    const ContentPtr Content;
    Event<float> ProgressChanged;

    /// A listener that fails is logged, and the others still hear.
    void OnProgressChanged(float fraction) const {
        ProgressChanged.ForEach([&](const auto& listener) { Common::InvokeSafe(listener, fraction); });
    }
};

/// Those who wait for a download, each heard once.
class DownloadRequest final : public LoadRequestBase {
public:
    using LoadRequestBase::LoadRequestBase;
    using Response = SimpleResponse;

    Event<const SimpleResponse&> ResponseReceived;
};

/// Those who wait for the content read as a T, each heard once.
template <typename T>
class LoadRequest final : public LoadRequestBase {
public:
    using LoadRequestBase::LoadRequestBase;
    using Response = ObjectResponse<T>;

    Event<const ObjectResponse<T>&> ResponseReceived;
};

/// The pending work of one kind, by content.
class PendingMap {
public:
    /// The new entry if the caller is the first, who must do the work; otherwise null.
    template <typename Request>
    std::shared_ptr<Request> Join(const ContentPtr& content, OnProgress progress,
                                  std::function<void(const typename Request::Response&)> response) {
        const std::lock_guard lock(_mutex);
        auto& slot = _entries[content->Identity()];
        const bool isFirst = !slot;
        if (isFirst) {
            slot = std::make_shared<Request>(content);
        }
        const auto entry = std::dynamic_pointer_cast<Request>(slot);
        if (!entry) {
            throw ArgumentException("An item with the same key has already been added.", "content");
        }
        if (progress) {
            entry->ProgressChanged.Subscribe(std::move(progress)).Detach();
        }
        entry->ResponseReceived.Subscribe(std::move(response)).Detach();
        return isFirst ? entry : nullptr;
    }

    /// Forgets the entry, then tells all who wait for it.
    template <typename Request>
    void Answer(Request& entry, const typename Request::Response& answer) {
        std::unique_lock lock(_mutex);
        if (const auto found = _entries.find(entry.Content->Identity());
            found != _entries.end() && found->second.get() == &entry) {
            _entries.erase(found);
        }
        lock.unlock();
        entry.ResponseReceived.ForEach([&](const auto& response) { Common::InvokeSafe(response, answer); });
        entry.ResponseReceived.Clear();
        entry.ProgressChanged.Clear();
    }

    [[nodiscard]] std::size_t Count() const {
        const std::lock_guard lock(_mutex);
        return _entries.size();
    }

    void Clear() {
        decltype(_entries) forgotten;
        const std::lock_guard lock(_mutex);
        forgotten.swap(_entries);
    }

private:
    mutable std::mutex _mutex;
    std::unordered_map<std::string, std::shared_ptr<LoadRequestBase>> _entries;
};

OnProgress Scaled(std::shared_ptr<LoadRequestBase> entry, float start, float share) {
    return [entry = std::move(entry), start, share](float fraction) {
        entry->OnProgressChanged(start + fraction * share);
    };
}

}  // namespace

class ResourceLoader::Core : public std::enable_shared_from_this<Core> {
public:
    std::weak_ptr<IFileLoader> Loader;
    std::shared_ptr<IFileCache> Cache;
    std::shared_ptr<IFileCacheFileInfoProvider> FileInfos;
    PendingMap LoadRequests;
    PendingMap DownloadRequests;

    template <typename T>
    using CacheRead = void (IFileCache::*)(const FileInfo&, OnProgress, OnResponseOf<T>);

    template <typename T>
    void Load(const ContentPtr& content, LoadMode mode, OnProgress progress, OnResponseOf<T> response,
              CacheRead<T> read) {
        const auto file = FileInfos->GetFileInfo(*content);
        const auto entry = LoadRequests.Join<LoadRequest<T>>(content, std::move(progress), std::move(response));
        if (!entry) {
            return;
        }
        const OnResponseOf<T> answer = [self = shared_from_this(), entry](const ObjectResponse<T>& result) {
            self->LoadRequests.Answer(*entry, result);
        };
        const auto startRead = [cache = Cache, read, file, entry, answer](float start, float share) {
            try {
                ((*cache).*read)(file, Scaled(entry, start, share), answer);
            } catch (...) {
                answer(std::current_exception());
            }
        };

        if (Cache->Contains(file)) {
            startRead(0, 1);
        } else if (mode == LoadMode::Offline) {
            answer(Failure(fmt::format("Requested content '{}' with hash '{}' not found in cache in {} mode", file.Path,
                                       file.HashCode, NameOf(mode))));
        } else {
            Download(content, mode, Scaled(entry, 0, ProgressPartLoadFile), [=](const SimpleResponse& download) {
                download.Success() ? startRead(ProgressPartLoadFile, ProgressPartLoadData) : answer(download.Error());
            });
        }
    }

    void Download(const ContentPtr& content, LoadMode mode, OnProgress progress, OnResponse response) {
        const auto file = FileInfos->GetFileInfo(*content);
        if (Cache->Contains(file)) {
            return response({});
        }
        if (mode == LoadMode::Offline) {
            return response(
                Failure(fmt::format("Requested content '{}' not found in cache in {} mode", file.Path, NameOf(mode))));
        }
        std::string target;
        try {
            target = PathInCache(Cache->GetCacheFolder(), file.Path);
            (void)Cache->GetCachePath(file);
        } catch (const IOException&) {
            return response(std::current_exception());
        }

        if (const auto entry =
                DownloadRequests.Join<DownloadRequest>(content, std::move(progress), std::move(response))) {
            std::unique_lock lock(_turnsMutex);
            auto& turns = _turnsByTarget[target];
            turns.push_back({content->DownloadUrl, file, entry});
            const bool isFree = turns.size() == 1;
            lock.unlock();
            if (isFree) {
                StartTurn(target);
            }
        }
    }

    /// Those who wait for a turn hold this object, so turns that never come would keep it for ever. Those that have
    /// not started are answered, as nothing will download them now; those under way answer when they end.
    void ForgetTurns() {
        decltype(_turnsByTarget) forgotten;
        {
            const std::lock_guard lock(_turnsMutex);
            forgotten.swap(_turnsByTarget);
        }
        for (const auto& [target, turns] : forgotten) {
            for (const auto& turn : turns) {
                if (!turn.IsStarted) {
                    DownloadRequests.Answer(*turn.Entry, NoFileLoader(turn));
                }
            }
        }
    }

private:
    /// Versions of one key download into the same file, so they take turns.
    struct Turn {
        std::string Url;
        FileInfo File;
        std::shared_ptr<DownloadRequest> Entry;
        bool IsStarted = false;
    };

    [[nodiscard]] static SimpleResponse NoFileLoader(const Turn& turn) {
        return Failure(fmt::format("Can't download '{}': there is no file loader", turn.Url));
    }

    void StartTurn(const std::string& target) {
        std::unique_lock lock(_turnsMutex);
        const auto turns = _turnsByTarget.find(target);
        if (turns == _turnsByTarget.end()) {
            return;
        }
        const auto loader = Loader.lock();
        if (!loader) {
            // Nobody can download any of them now, and a silent return would leave them waiting for good.
            const auto stranded = std::move(turns->second);
            _turnsByTarget.erase(turns);
            lock.unlock();
            for (const auto& turn : stranded) {
                DownloadRequests.Answer(*turn.Entry, NoFileLoader(turn));
            }
            return;
        }
        turns->second.front().IsStarted = true;
        const auto turn = turns->second.front();
        lock.unlock();

        // An earlier turn may have stored the very same version, from another address.
        if (Cache->Contains(turn.File)) {
            return FinishTurn(target, turn, {});
        }
        loader->LoadFile(turn.Url, target, Scaled(turn.Entry, 0, ProgressPartLoadFile),
                         [self = shared_from_this(), target, turn](const SimpleResponse& download) {
                             self->FinishTurn(target, turn,
                                              download.Success() ? self->Store(target, turn.File) : download);
                         });
    }

    void FinishTurn(const std::string& target, const Turn& turn, const SimpleResponse& result) {
        std::unique_lock lock(_turnsMutex);
        auto& turns = _turnsByTarget[target];
        const bool hasNext = turns.size() > 1;
        if (hasNext) {
            turns.pop_front();
        } else {
            _turnsByTarget.erase(target);
        }
        lock.unlock();

        DownloadRequests.Answer(*turn.Entry, result);
        if (hasNext) {
            // Not from the file loader's thread, which must never become the loader's last owner.
            Common::CoroutineManager::Dispatch([self = shared_from_this(), target] { self->StartTurn(target); });
        }
    }

    [[nodiscard]] SimpleResponse Store(const std::string& path, FileInfo file) const {
        try {
            if (file.MD5.empty()) {
                file.MD5 = Common::MD5::CalculateFileMD5(path).value_or("");
            }
            Cache->Add(path, file, false);
            return {};
        } catch (const std::exception& error) {
            return Failure(fmt::format("Can't add file to {}; (FileInfo: Path: '{}', HashCode: '{}'; MD5: '{}')\n{}",
                                       Cache->ClassName(), file.Path, file.HashCode, file.MD5, error.what()),
                           std::current_exception());
        }
    }

    std::mutex _turnsMutex;
    std::unordered_map<std::string, std::deque<Turn>> _turnsByTarget;
};

ResourceLoader::ResourceLoader(std::shared_ptr<IFileLoader> fileLoader, std::shared_ptr<IFileCache> fileCache,
                               std::shared_ptr<IFileCacheFileInfoProvider> fileInfoProvider)
    : _fileLoader(std::move(fileLoader)), _core(std::make_shared<Core>()) {
    _core->Loader = _fileLoader;
    _core->Cache = std::move(fileCache);
    _core->FileInfos = std::move(fileInfoProvider);
}

ResourceLoader::~ResourceLoader() {
    Dispose();
    _core->ForgetTurns();
}

void ResourceLoader::LoadData(const ContentPtr& content, LoadMode mode, OnProgress progress,
                              OnResponseOf<BytesPtr> response) {
    _core->Load(content, mode, std::move(progress), std::move(response), &IFileCache::LoadData);
}

void ResourceLoader::LoadBundle(const ContentPtr& content, LoadMode mode, OnProgress progress,
                                OnResponseOf<BundlePtr> response) {
    _core->Load(content, mode, std::move(progress), std::move(response), &IFileCache::LoadBundle);
}

void ResourceLoader::DownloadContent(const ContentPtr& content, LoadMode mode, OnProgress progress,
                                     OnResponse response) {
    _core->Download(content, mode, std::move(progress), std::move(response));
}

void ResourceLoader::DownloadContents(const std::vector<ContentPtr>& contents, LoadMode mode, OnProgress progress,
                                      OnResponse response) {
    if (contents.empty()) {
        return response({});
    }
    const auto batch = std::make_shared<Batch>(contents.size(), std::move(progress));
    const auto answer = [batch, response = std::move(response)](const SimpleResponse& download) {
        const auto line = download.Success() ? std::nullopt : std::optional(MessageOf(download.Error()) + "\n");
        if (const auto failures = batch->Finish(line)) {
            response(failures->empty() ? nullptr : Failure(Text::Join(*failures, "")));
        }
    };
    for (std::size_t i = 0; i < contents.size(); ++i) {
        DownloadContent(contents[i], mode, [batch, i](float fraction) { batch->Report(i, fraction); }, answer);
    }
}

IFileCache& ResourceLoader::FileCache() const {
    return *_core->Cache;
}

const IFileCacheFileInfoProvider& ResourceLoader::FileCacheFileInfoProvider() const {
    return *_core->FileInfos;
}

std::string ResourceLoader::ToString() const {
    return fmt::format("LoadRequests: {}; DownloadRequests: {}", _core->LoadRequests.Count(),
                       _core->DownloadRequests.Count());
}

void ResourceLoader::Dispose() {
    _core->LoadRequests.Clear();
    _core->DownloadRequests.Clear();
}

}  // namespace Korvath::Resources
