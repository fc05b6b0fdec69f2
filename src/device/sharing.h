#pragma once

#include "device/java_callback.h"

namespace Korvath::Device {

/// Each call answers whether the request was queued, not whether anything was shared. It is refused when what it would
/// share is empty.
namespace ShareApi {

bool ShareText(const std::string& text);
bool ShareResource(const std::string& link, const std::string& text);
bool ShareData(const Bytes& data, const std::string& mimeType, const std::string& text);
/// Needs an address and a text.
bool SendEmail(const std::string& address, const std::string& subject, const std::string& text);

}  // namespace ShareApi

namespace StoreManagement {

enum class ProductStorePromotionVisibility { Default, Show, Hide };

struct PromotionData {
    std::string Error;
    std::vector<std::string> ProductsSku;
    int Visibility = 0;

    [[nodiscard]] bool IsFailed() const { return !Error.empty(); }
    [[nodiscard]] auto GetVisibility() const { return static_cast<ProductStorePromotionVisibility>(Visibility); }
};

using StatusCallback = std::function<void(bool success, std::exception_ptr error)>;

void RequestReview(StatusCallback callback);
void RequestUpdate(StatusCallback callback);

// This platform has no promotions: these always end in the error handler.
void FetchPromotionOrder(const std::function<void(std::vector<std::string>)>& completion, const ErrorHandler& onError);
void UpdatePromotionOrder(const std::vector<std::string>& productIds, const std::function<void()>& completion,
                          const ErrorHandler& onError);
void FetchPromotionVisibility(const std::string& productId,
                              const std::function<void(std::string, ProductStorePromotionVisibility)>& completion,
                              const ErrorHandler& onError);
void UpdatePromotionVisibility(const std::string& productId, ProductStorePromotionVisibility visibility,
                               const std::function<void()>& completion, const ErrorHandler& onError);

}  // namespace StoreManagement
}  // namespace Korvath::Device
