/*
 * Turns URLs and contents into typed loads. A URL first becomes an ExternalContent; both queued
 * forms then meet in the private Request, which settles the mode, wraps the caller's response and
 * gives Queue the request without its type, along with a small function that restores the type at
 * the end. The form that takes a LoadableContent by reference goes through ReadNow instead and
 * answers by return value or exception. The free functions at the end look up the provider bound
 * to a ResourceSystem and forward to it.
 */
#pragma once

#include <unordered_map>

#include "resources/resource_creator.h"
#include "resources/resource_loader.h"
#include "resources/resource_system.h"

namespace Korvath::Resources {

KORVATH_EXCEPTION(FileNotFoundException, IOException);

/// The load of one content, or of one URL, as a `T`.
template <typename T>
class LoadContentRequest final : public NetResourceRequest<std::shared_ptr<T>> {
public:
    template <typename... Args>
    explicit LoadContentRequest(ContentPtr content, Args&&... args)
        : NetResourceRequest<std::shared_ptr<T>>(std::forward<Args>(args)...), Content(std::move(content)) {}

    // The reference points into Content, which this request keeps alive for as long as it exists
    // itself.
    [[nodiscard]] const std::string& Url() const { return Content->DownloadUrl; }

    const ContentPtr Content;
};

// A second name for the same type, so the URL overload can return what Request makes for a content
// without converting it.
template <typename T>
using LoadExternalResourceRequest = LoadContentRequest<T>;

struct LoadOptions {
    OnProgress Progress;
    RequestPriority Priority = RequestPriority::Medium;
    // Default defers to the provider's own Mode; another value takes precedence over it.
    LoadMode Mode = LoadMode::Default;
};

/// Loads versioned content and makes objects of it, with one creator for each type. Callers are answered on the main
/// thread, never before the call returns.
class ExternalResourceProvider final : public ResourceProvider {
public:
    static constexpr std::string_view TypeName = "ExternalResourceProvider";
    [[nodiscard]] std::string_view ProviderTypeName() const override { return TypeName; }

    ExternalResourceProvider(std::shared_ptr<IFileLoader> fileLoader, std::shared_ptr<IFileCache> fileCache,
                             std::shared_ptr<IFileCacheFileInfoProvider> fileInfoProvider)
        : _loader(std::move(fileLoader), std::move(fileCache), std::move(fileInfoProvider)) {}

    /// For requests in the mode `Default`.
    LoadMode Mode = LoadMode::Online;

    template <NamedType T>
    void SetResourceCreator(std::shared_ptr<const IResourceCreator> creator) {
        SetResourceCreator(ResourceType::Of<T>(), std::move(creator));
    }
    // A second call for the same type replaces the earlier creator. What a creator makes must
    // really be of the type it is registered for, since the result travels as a void pointer and
    // is cast back without a check.
    void SetResourceCreator(ResourceType type, std::shared_ptr<const IResourceCreator> creator) {
        _creators[type.Key] = std::move(creator);
    }

    /// Throws for a text that is no URL.
    template <NamedType T>
    std::shared_ptr<LoadExternalResourceRequest<T>> LoadExternal(const std::string& url,
                                                                 OnResponseOf<std::shared_ptr<T>> response,
                                                                 LoadOptions options = {}) {
        // The content is built before anything is queued, so a malformed URL throws out of this
        // call and the response is not called.
        return Request<T>(std::make_shared<ExternalContent>(url), "url '" + url, std::move(response),
                          std::move(options));
    }

    template <NamedType T>
    std::shared_ptr<LoadContentRequest<T>> LoadExternal(const ContentPtr& content,
                                                        OnResponseOf<std::shared_ptr<T>> response,
                                                        LoadOptions options = {}) {
        // The content must not be null, because its key is read here, before the request exists.
        return Request<T>(content, "content '" + content->GetKey(), std::move(response), std::move(options));
    }

    /// Reads on this thread, and so only what the cache holds as a plain file. Throws on failure.
    template <NamedType T>
    [[nodiscard]] std::shared_ptr<T> LoadExternal(const LoadableContent& content,
                                                  const IResourceCreator* creator = nullptr) const {
        return std::static_pointer_cast<T>(ReadNow(content, ResourceType::Of<T>(), creator));
    }

    // The URL is parsed here too, so a text that is no URL throws. The question is put for an
    // ExternalContent, with the URL's path as key and its hashCode parameter as version.
    [[nodiscard]] bool IsInCache(const std::string& url) const { return IsInCache(ExternalContent(url)); }
    [[nodiscard]] bool IsInCache(const LoadableContent& content) const;

    [[nodiscard]] const ResourceLoader& Loader() const { return _loader; }
    [[nodiscard]] std::string ToString() const override { return _loader.ToString(); }
    void Dispose() override { _loader.Dispose(); }

private:
    using Finish = void (*)(ResourceRequest& request, std::shared_ptr<void> resource);

    template <NamedType T>
    std::shared_ptr<LoadContentRequest<T>> Request(const ContentPtr& content, std::string subject,
                                                   OnResponseOf<std::shared_ptr<T>> response, LoadOptions options) {
        // The response and the answer are copied into the inner function, so both stay valid if it
        // runs after this one has returned. The provider is not captured, so delivery does not
        // depend on it.
        auto deliver = [subject = std::move(subject), response = std::move(response)](const auto& answer) {
            Deliver(subject, [response, answer] { response(answer); });
        };
        // The mode is settled once, here: with the provider at Online, options left at Default
        // give an Online request, while Offline in the options stays Offline. Changing the
        // provider's Mode later does not affect this request.
        const auto request =
            std::make_shared<LoadContentRequest<T>>(content, options.Mode == LoadMode::Default ? Mode : options.Mode,
                                                    std::move(deliver), std::move(options.Progress), options.Priority);
        // Queue is no template and does not know T. The function passed to it captures nothing, so
        // it converts to the plain pointer Finish, and its downcast is valid because the request
        // beside it was made with the same T.
        Queue(request, content, request->Mode, ResourceType::Of<T>(),
              [](ResourceRequest& done, std::shared_ptr<void> made) {
                  static_cast<LoadContentRequest<T>&>(done).CompleteWith(std::static_pointer_cast<T>(std::move(made)));
              });
        return request;
    }

    static void Deliver(std::string subject, std::function<void()> respond);
    void Queue(std::shared_ptr<ResourceRequest> request, ContentPtr content, LoadMode mode, ResourceType type,
               Finish finish);
    [[nodiscard]] std::shared_ptr<void> ReadNow(const LoadableContent& content, ResourceType type,
                                                const IResourceCreator* creator) const;
    [[nodiscard]] std::shared_ptr<const IResourceCreator> CreatorFor(ResourceType type) const;

    std::unordered_map<TypeKey, std::shared_ptr<const IResourceCreator>> _creators;
    // Declared after the creators and therefore destroyed before them.
    ResourceLoader _loader;
};

/// The provider that is bound to the system; throws when there is none.
[[nodiscard]] inline ExternalResourceProvider& External(const ResourceSystem& system) {
    return system.GetResourceProvider<ExternalResourceProvider>();
}

/// The provider's loads, through the system that it is bound to. Each throws when none is bound.
namespace ExternalResourceProviderExtensions {

template <NamedType T>
std::shared_ptr<LoadExternalResourceRequest<T>> LoadExternal(const ResourceSystem& system, const std::string& url,
                                                             OnResponseOf<std::shared_ptr<T>> response,
                                                             LoadOptions options = {}) {
    return External(system).LoadExternal<T>(url, std::move(response), std::move(options));
}

template <NamedType T>
std::shared_ptr<LoadContentRequest<T>> LoadExternal(const ResourceSystem& system, const ContentPtr& content,
                                                    OnResponseOf<std::shared_ptr<T>> response,
                                                    LoadOptions options = {}) {
    return External(system).LoadExternal<T>(content, std::move(response), std::move(options));
}

/// Reads on this thread.
template <NamedType T>
[[nodiscard]] std::shared_ptr<T> LoadExternal(const ResourceSystem& system, const LoadableContent& content,
                                              const IResourceCreator* creator = nullptr) {
    return External(system).LoadExternal<T>(content, creator);
}

[[nodiscard]] inline bool IsInCache(const ResourceSystem& system, const std::string& url) {
    return External(system).IsInCache(url);
}

[[nodiscard]] inline bool IsInCache(const ResourceSystem& system, const LoadableContent& content) {
    return External(system).IsInCache(content);
}

}  // namespace ExternalResourceProviderExtensions

}  // namespace Korvath::Resources
