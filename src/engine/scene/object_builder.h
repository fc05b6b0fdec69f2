#pragma once

#include <unordered_map>

#include "engine/scene/scene_object.h"

namespace Korvath::Engine {

/// Makes trees of objects, from data or from other objects. They are left inactive, for the caller to wake.
/// All components exist before the first reads its fields, so references may point anywhere in the tree.
class ObjectBuilder {
public:
    using Document = std::shared_ptr<const nlohmann::ordered_json>;

    /// Builds the document's object under `holder`.
    static void BuildTemplate(const Document& document, std::string_view file, SceneObject& holder);
    /// Builds the children of the document's object under `holder`.
    static void BuildScene(const Document& document, std::string_view file, SceneObject& holder);
    static SceneObject& Copy(const SceneObject& original, SceneObject& parent);

private:
    struct Part {
        Component* Made;
        const Component* Original;
        std::string_view File;
    };
    class PathResolver;
    class CopyResolver;

    void Build(const Document& document, const nlohmann::ordered_json& node, std::string_view file,
               SceneObject& parent);
    void AddComponent(SceneObject& object, Component::Origin origin, const Component* original, std::string_view file);
    void CopyTree(const SceneObject& original, SceneObject& copy);
    void ReadComponents();

    std::vector<Part> _parts;
    std::unordered_map<const Object*, Object*> _copies;
};

}  // namespace Korvath::Engine
