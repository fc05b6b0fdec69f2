/*
 * Describes a store purchase with a separate type for each identifier, so that a product id can't
 * be passed where a purchase id is expected.
 */
#pragma once

#include "backend/common/option.h"
#include "backend/model/ids/string_id.h"

namespace Korvath::Backend {

class PurchaseId : public StringId<PurchaseId> {
public:
    static constexpr std::string_view LogKey = "purchase_id";

    using StringId::StringId;
};

/// A store.
class Platform : public StringId<Platform> {
public:
    static constexpr std::string_view LogKey = "platform";

    using StringId::StringId;
};

class ProductId : public StringId<ProductId> {
public:
    static constexpr std::string_view LogKey = "product_id";

    using StringId::StringId;
};

/// One verified purchase in a store.
struct Purchase {
    PurchaseId Id;
    // Qualified because the member's name hides the type's name inside the struct.
    Backend::Platform Platform;
    Backend::ProductId ProductId;
    Option<std::string> OrderId;

    // Omits `OrderId`, which equality does compare: two purchases may print the same and still be
    // unequal.
    [[nodiscard]] std::string ToString() const {
        return "Id=" + Id.Value() + ",Platform=" + Platform.Value() + ",ProductId=" + ProductId.Value();
    }
    bool operator==(const Purchase&) const = default;
};

using IPurchase = Purchase;

/// The server could not verify a purchase.
KORVATH_EXCEPTION(PurchaseVerificationException, Exception);

}  // namespace Korvath::Backend
