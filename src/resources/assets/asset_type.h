#pragma once

#include <typeinfo>

#include "engine/scene/assets.h"
#include "platform/type_name.h"

namespace Korvath::Resources {

using AssetPtr = std::shared_ptr<Engine::Asset>;

/// What an asset is asked for as: an asset type, `SceneObject` for a template, or a component on a template's root.
struct AssetType {
    /// The declared `TypeName`, or else that of the engine's nearest kind.
    std::string_view Name;
    /// The class of the assets that are exactly this type.
    const std::type_info* Class;
    bool IsComponent;
    /// It is of this type or a derived one, or carries such a component.
    bool (*Accepts)(const Engine::Asset& asset);

    template <typename T>
    [[nodiscard]] static AssetType Of() {
        using Stored = std::conditional_t<std::is_same_v<T, Engine::SceneObject>, Engine::Template, T>;
        constexpr bool isComponent = !std::is_base_of_v<Engine::Asset, Stored>;
        AssetType type{isComponent ? "Component" : NameOfClass(typeid(Stored)), &typeid(Stored), isComponent,
                       [](const Engine::Asset& asset) {
                           if constexpr (isComponent) {
                               const auto* source = dynamic_cast<const Engine::Template*>(&asset);
                               return source && source->Root().template Get<T>();
                           } else {
                               return dynamic_cast<const Stored*>(&asset) != nullptr;
                           }
                       }};
        if constexpr (NamedType<T>) {
            type.Name = ShortTypeName(T::TypeName);
        }
        return type;
    }

    [[nodiscard]] static std::string_view NameOfClass(const std::type_info& assetClass) {
        return assetClass == typeid(Engine::Template)    ? "SceneObject"
               : assetClass == typeid(Engine::TextAsset) ? "TextAsset"
                                                         : "Asset";
    }
};

}  // namespace Korvath::Resources
