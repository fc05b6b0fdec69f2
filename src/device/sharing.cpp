/*
 * Offers sharing, e-mail and store requests through Java helpers. The sharing calls check their
 * required input and queue the Java call, so their result says only that it was queued. Store
 * requests call Java directly and answer later through a JSON callback. The promotion calls are
 * not supported on this platform and just report an error to the caller's handler.
 */
#include "device/sharing.h"

#include "device/platform_management.h"

namespace Korvath::Device {
namespace {

constexpr auto ShareClassName = "com.talvenor.nativeservices.tools.ShareApi";

// True means that the call was queued, not that anything was shared; a failure in Java does not
// show in the result.
bool QueueIf(bool isComplete, const char* className, const char* method, Engine::JavaArguments arguments) {
    if (isComplete) {
        JniDispatcher::DispatchStatic(className, method, std::move(arguments));
    }
    return isComplete;
}

void AskStore(const char* method, StoreManagement::StatusCallback callback) {
    const auto answered = [callback = std::move(callback)](const Value& data) {
        // A null answer becomes an error, so the callback has something to report even when Java
        // sent no data.
        const auto status = data.IsNull() ? StatusData{.Error = "Unknown error"} : FromValue<StatusData>(data);
        if (callback) {
            callback(status.Success, status.getException());
        }
    };
    // The callback travels inside the closure, so the caller need not keep it alive.
    PlatformManagement::UtilsClass().CallStatic(method, JavaCallback::FromJsonAction(answered));
}

// The handler is called before the promotion method returns, so it must be ready for that. Without
// a handler the refusal goes unnoticed.
void RefusePromotion(const ErrorHandler& onError, bool lacksProductId = false) {
    if (onError) {
        onError(lacksProductId
                    ? Common::Failure("Product id is empty")
                    : std::make_exception_ptr(NotSupportedException("Feature doesn't supported on this platform")));
    }
}

}  // namespace

bool ShareApi::ShareText(const std::string& text) {
    return QueueIf(!text.empty(), ShareClassName, "shareText", {text});
}

bool ShareApi::ShareResource(const std::string& link, const std::string& text) {
    return QueueIf(!link.empty(), ShareClassName, "shareResource", {link, text});
}

bool ShareApi::ShareData(const Bytes& data, const std::string& mimeType, const std::string& text) {
    return QueueIf(!data.empty(), ShareClassName, "shareData", {data, mimeType, text});
}

bool ShareApi::SendEmail(const std::string& address, const std::string& subject, const std::string& text) {
    // Needs both an address and a text, while the subject may be empty.
    return QueueIf(!address.empty() && !text.empty(), PlatformManagement::UtilsClassName, "sendEMail",
                   {address, subject, text});
}

void StoreManagement::RequestReview(StatusCallback callback) {
    AskStore("requestReview", std::move(callback));
}

void StoreManagement::RequestUpdate(StatusCallback callback) {
    AskStore("requestUpdate", std::move(callback));
}

void StoreManagement::FetchPromotionOrder(const std::function<void(std::vector<std::string>)>&,
                                          const ErrorHandler& onError) {
    // The success callback is left unnamed because it is never called; waiting for it would not
    // end.
    RefusePromotion(onError);
}

void StoreManagement::UpdatePromotionOrder(const std::vector<std::string>&, const std::function<void()>&,
                                           const ErrorHandler& onError) {
    RefusePromotion(onError);
}

void StoreManagement::FetchPromotionVisibility(const std::string& productId,
                                               const std::function<void(std::string, ProductStorePromotionVisibility)>&,
                                               const ErrorHandler& onError) {
    // A missing id is reported ahead of the missing support: "" gives "Product id is empty", while
    // "gold" gives the NotSupportedException.
    RefusePromotion(onError, productId.empty());
}

void StoreManagement::UpdatePromotionVisibility(const std::string& productId, ProductStorePromotionVisibility,
                                                const std::function<void()>&, const ErrorHandler& onError) {
    RefusePromotion(onError, productId.empty());
}

}  // namespace Korvath::Device
