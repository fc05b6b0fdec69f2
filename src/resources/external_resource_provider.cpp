#include "resources/external_resource_provider.h"

#include <fmt/core.h>

#include "common/coroutine_manager.h"
#include "engine/log.h"
#include "platform/files.h"

namespace Korvath::Resources {
namespace {

std::shared_ptr<void> CreateResource(ResourceType type, ByteView bytes, const IResourceCreator* creator) {
    if (!creator) {
        throw Exception(fmt::format("Creator for type '{}' not set", type.Name));
    }
    try {
        auto resource = creator->Create(bytes);
        if (!resource.Object) {
            throw Exception("Resource creator return 'null'");
        }
        if (resource.Type.Key != type.Key) {
            throw Exception(fmt::format("Can't cast resource of type '{}' to '{}'", type.Name, resource.Type.Name));
        }
        return std::move(resource.Object);
    } catch (const std::exception& error) {
        throw Exception(fmt::format("Can't create resource with type '{}' using '{}': {}", type.Name,
                                    creator->ClassName(), error.what()),
                        std::current_exception());
    }
}

}  // namespace

bool ExternalResourceProvider::IsInCache(const LoadableContent& content) const {
    return _loader.FileCache().Contains(_loader.FileCacheFileInfoProvider().GetFileInfo(content));
}

void ExternalResourceProvider::Deliver(std::string subject, std::function<void()> respond) {
    Common::CoroutineManager::Dispatch([subject = std::move(subject), respond = std::move(respond)] {
        try {
            respond();
        } catch (const std::exception& error) {
            Engine::Log::Error(fmt::format("Error in response handler for requested {}' : {}\n{}", subject,
                                           error.what(), Describe(std::current_exception())));
        }
    });
}

void ExternalResourceProvider::Queue(std::shared_ptr<ResourceRequest> request, ContentPtr content, LoadMode mode,
                                     ResourceType type, Finish finish) {
    // The system, which runs the action, owns this provider; the answer may come when both are gone.
    request->ProcessAction = [this, content = std::move(content), mode, type, finish,
                              creator = CreatorFor(type)](const std::shared_ptr<ResourceRequest>& started) {
        _loader.LoadData(content, mode, started->Progress(), [=](const ObjectResponse<BytesPtr>& data) {
            try {
                data.Success() ? finish(*started, CreateResource(type, *data.Object(), creator.get()))
                               : started->Complete(data.Error());
            } catch (...) {
                started->Complete(std::current_exception());
            }
        });
    };
    Common::CoroutineManager::Initialize();
    System().AddRequest(std::move(request));
}

std::shared_ptr<void> ExternalResourceProvider::ReadNow(const LoadableContent& content, ResourceType type,
                                                        const IResourceCreator* creator) const {
    const auto file = _loader.FileCacheFileInfoProvider().GetFileInfo(content);
    if (!_loader.FileCache().Contains(file)) {
        throw FileNotFoundException("Unable to find the specified file.");
    }
    const auto path = _loader.FileCache().GetCachePath(file);
    std::string data;
    try {
        data = Files::Read(path);
    } catch (const IOException&) {
        throw Exception(fmt::format("Can't load data for requested content '{}' from path '{}': {}", file.Path, path,
                                    Describe(std::current_exception())),
                        std::current_exception());
    }
    return CreateResource(type, AsBytes(data), creator ? creator : CreatorFor(type).get());
}

std::shared_ptr<const IResourceCreator> ExternalResourceProvider::CreatorFor(ResourceType type) const {
    const auto found = _creators.find(type.Key);
    return found == _creators.end() ? nullptr : found->second;
}

}  // namespace Korvath::Resources
