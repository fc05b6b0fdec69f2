#pragma once

#include "resources/assets/asset_type.h"
#include "resources/assets/references.h"
#include "resources/resource_request.h"

namespace Korvath::Resources {

/// The load of one asset for one holder.
class LoadAssetRequest : public NetResourceRequest<AssetPtr> {
public:
    LoadAssetRequest(AssetType type, std::string assetKey, ReferenceInfo reference, OnResponseOf<AssetPtr> response,
                     OnProgress progress, RequestPriority priority, LoadMode mode)
        : NetResourceRequest(mode, std::move(response), std::move(progress), priority),
          Type(type),
          AssetKey(std::move(assetKey)),
          Reference(std::move(reference)) {}

    const AssetType Type;
    const std::string AssetKey;
    const ReferenceInfo Reference;

    [[nodiscard]] std::string GetKey() const override { return AssetKey; }
    /// An asset that `CastAsset` refuses fails the request.
    void CompleteWith(AssetPtr asset) override;

    /// Gives the asset back if it can be viewed as the type, and throws otherwise.
    static AssetPtr CastAsset(const AssetType& type, std::string_view assetKey, AssetPtr asset);
};

template <typename T>
using LoadSubAssetRequest = NetResourceRequest<std::shared_ptr<T>>;

/// Stands for a request that may be swapped for another. Subscriptions stay with the one on which they were made.
/// Only the inner request is ever completed, so only it has the response callback.
template <typename Request>
class RequestWrapper : public Request {
public:
    [[nodiscard]] std::shared_ptr<Request> InnerRequest() const {
        const std::lock_guard lock(_innerMutex);
        return _inners.back();
    }
    void SetInnerRequest(std::shared_ptr<Request> request) {
        const std::lock_guard lock(_innerMutex);
        _inners.push_back(std::move(request));
    }

    Event<>& Completed() override { return InnerRequest()->Completed(); }
    Event<>& Canceled() override { return InnerRequest()->Canceled(); }
    Event<RequestPriority>& PriorityChanged() override { return InnerRequest()->PriorityChanged(); }
    OnProgress Progress() const override { return InnerRequest()->Progress(); }
    void SetProgress(OnProgress progress) override { InnerRequest()->SetProgress(std::move(progress)); }
    RequestPriority Priority() const override { return InnerRequest()->Priority(); }
    void SetPriority(RequestPriority priority) override { InnerRequest()->SetPriority(priority); }
    std::exception_ptr Error() const override { return InnerRequest()->Error(); }
    bool IsCanceled() const override { return InnerRequest()->IsCanceled(); }
    bool IsInProgress() const override { return InnerRequest()->IsInProgress(); }
    bool IsFinished() const override { return InnerRequest()->IsFinished(); }
    void ProcessRequest() override { InnerRequest()->ProcessRequest(); }
    void Cancel() override { InnerRequest()->Cancel(); }
    auto Resource() const -> decltype(std::declval<const Request&>().Resource()) override {
        return InnerRequest()->Resource();
    }

protected:
    template <typename... Args>
    explicit RequestWrapper(const std::shared_ptr<Request>& inner, Args&&... args)
        : Request(std::forward<Args>(args)...), _inners{inner} {}

private:
    mutable std::mutex _innerMutex;
    /// The earlier ones are kept, since references into them have been handed out.
    std::vector<std::shared_ptr<Request>> _inners;
};

class LoadAssetRequestWrapper final : public RequestWrapper<LoadAssetRequest> {
public:
    explicit LoadAssetRequestWrapper(const std::shared_ptr<LoadAssetRequest>& inner)
        : RequestWrapper(inner, inner->Type, inner->AssetKey, inner->Reference, nullptr, inner->Progress(),
                         inner->Priority(), inner->Mode) {}
};

template <typename T>
class LoadSubAssetRequestWrapper final : public RequestWrapper<LoadSubAssetRequest<T>> {
public:
    explicit LoadSubAssetRequestWrapper(const std::shared_ptr<LoadSubAssetRequest<T>>& inner)
        : RequestWrapper<LoadSubAssetRequest<T>>(inner, inner->Mode, nullptr, inner->Progress(), inner->Priority()) {}
};

}  // namespace Korvath::Resources
