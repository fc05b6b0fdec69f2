#pragma once

#include <memory>

#include <nlohmann/json_fwd.hpp>

#include "platform/bytes.h"
#include "platform/type_name.h"

namespace Korvath::Resources {

struct ResourceType {
    TypeKey Key = nullptr;
    std::string_view Name;

    template <NamedType T>
    [[nodiscard]] static ResourceType Of() {
        return {KeyOf<T>(), ShortTypeName(T::TypeName)};
    }
};

/// An object of any named type, or none.
struct AnyResource {
    AnyResource() = default;
    template <NamedType T>
    AnyResource(std::shared_ptr<T> object) : Object(std::move(object)), Type(ResourceType::Of<T>()) {}

    std::shared_ptr<void> Object;
    ResourceType Type;
};

/// Turns loaded bytes into an object.
class IResourceCreator {
public:
    virtual ~IResourceCreator() = default;

    [[nodiscard]] virtual AnyResource Create(ByteView bytes) const = 0;
    [[nodiscard]] virtual std::string_view ClassName() const = 0;
};

namespace Detail {
/// UTF-8, unless a byte-order mark names another encoding; a bad sequence reads as U+FFFD. Null for the document
/// "null".
[[nodiscard]] std::shared_ptr<const nlohmann::ordered_json> ParseJson(ByteView bytes);
}  // namespace Detail

/// Makes a `T` from a JSON document, through `static T T::FromJson(const nlohmann::ordered_json&)`.
template <NamedType T>
class JSONResourceCreator final : public IResourceCreator {
public:
    [[nodiscard]] AnyResource Create(ByteView bytes) const override {
        const auto json = Detail::ParseJson(bytes);
        return json ? std::make_shared<T>(T::FromJson(*json)) : nullptr;
    }

    [[nodiscard]] std::string_view ClassName() const override { return "JSONResourceCreator"; }
};

}  // namespace Korvath::Resources
