/*
 * Makes object trees in two steps: first the objects and their components, noted in `_parts`, then
 * `ReadComponents` fills the components and calls `OnAfterLoad`. Data goes through `Build` and
 * gets its references from `PathResolver`; an existing tree goes through `CopyTree` and gets them
 * from `CopyResolver`. The answers of `PathResolver` are stored in the component's origin in the
 * order asked, and a copy replays that list by position, so a component must ask for the same
 * references in the same order each time.
 */
#include "engine/scene/object_builder.h"

#include <fmt/core.h>
#include <nlohmann/json.hpp>

#include "engine/scene/document.h"
#include "engine/scene/field.h"

namespace Korvath::Engine {

/// Looks below the object first, then in ever wider circles, so the nearest object of a name wins.
class ObjectBuilder::PathResolver final : public ReferenceResolver {
public:
    explicit PathResolver(Component& reader) : _reader(reader) {}

    Component* Reader() const override { return &_reader; }

    // "Panel:Label" means the component with the key "Label" on the object found for "Panel", and
    // ":Label" looks on the reader's own object. Without a key the object itself is tried first,
    // then its components in order.
    Object* Resolve(std::string_view reference, bool (*accepts)(Object&)) override {
        const auto colon = reference.find(':');
        const auto key = colon == reference.npos ? std::string_view() : reference.substr(colon + 1);
        auto* object = FindObject(reference.substr(0, colon));
        Object* found = object && key.empty() && accepts(*object) ? object : nullptr;
        for (std::size_t i = 0; object && !found && i < object->_components.size(); ++i) {
            auto& component = *object->_components[i];
            found = (key.empty() || key == component._origin.Key) && accepts(component) ? &component : nullptr;
        }
        _reader._origin.References.emplace_back(found);
        return found;
    }

private:
    [[nodiscard]] SceneObject* FindObject(std::string_view path) const {
        auto* from = &_reader.Owner();
        // Noted before the ".." steps are cut off, because "../Door" leaves "Door", which must
        // then be sought below the parent alone and not in wider circles.
        const bool isRelative = path.empty() || path.starts_with('.');
        for (; from && path.starts_with(".."); from = from->_parent) {
            path.remove_prefix(std::min<std::size_t>(3, path.size()));
        }
        if (isRelative) {
            path.remove_prefix(path.starts_with("./") ? 2 : 0);
            return !from || path.empty() || path == "." ? from : from->Find(path);
        }
        for (; from; from = from->_parent) {
            if (auto* found = from->_name == path ? from : from->Find(path)) {
                return found;
            }
        }
        return nullptr;
    }

    Component& _reader;
};

/// Answers what the original was answered, or the copy of that.
class ObjectBuilder::CopyResolver final : public ReferenceResolver {
public:
    CopyResolver(const ObjectBuilder& builder, const Part& part) : _builder(builder), _part(part) {}

    Component* Reader() const override { return _part.Made; }

    Object* Resolve(std::string_view, bool (*)(Object&)) override {
        auto& answers = _part.Made->_origin.References;
        // The number of answers given so far is the position of the next one. An original inside
        // the copied tree gives way to its copy; one outside is not in the map, so both trees
        // share it.
        auto* original = _part.Original->_origin.References.at(answers.size()).Get();
        const auto copy = _builder._copies.find(original);
        return answers.emplace_back(copy == _builder._copies.end() ? original : copy->second).Get();
    }

    const Object* Original() const override { return _part.Original; }

private:
    const ObjectBuilder& _builder;
    const Part& _part;
};

void ObjectBuilder::BuildTemplate(const Document& document, std::string_view file, SceneObject& holder) {
    ObjectBuilder builder;
    builder.Build(document, *document, file, holder);
    builder.ReadComponents();
}

void ObjectBuilder::BuildScene(const Document& document, std::string_view file, SceneObject& holder) {
    ObjectBuilder builder;
    Field scene(*document, file, nullptr, nullptr);
    (void)scene.Member(SourceKey);
    if (scene.Member("children")) {
        for (const auto& child : (*document)["children"]) {
            builder.Build(document, child, file, holder);
        }
    }
    // Only the source mark and the children belong at the top of a scene; another member that is
    // not null fails here, before components are read.
    scene.CheckFullyRead();
    builder.ReadComponents();
}

SceneObject& ObjectBuilder::Copy(const SceneObject& original, SceneObject& parent) {
    ObjectBuilder builder;
    std::unique_ptr<SceneObject> made(new SceneObject(original._name));
    // Copied before it is adopted: `parent` may lie within `original`, and the walk over the
    // children would then run into the copy it is making.
    builder.CopyTree(original, *made);
    auto& copy = parent.Adopt(std::move(made));
    try {
        builder.ReadComponents();
    } catch (...) {
        // By now `parent` owns the copy, so a failed read has to take it out again.
        copy.Destroy();
        throw;
    }
    return copy;
}

void ObjectBuilder::Build(const Document& document, const nlohmann::ordered_json& node, std::string_view file,
                          SceneObject& parent) {
    auto& object = parent.Adopt(std::unique_ptr<SceneObject>(new SceneObject({})));
    if (const auto source = node.find(SourceKey); source != node.end() && source->is_string()) {
        file = source->get_ref<const std::string&>();
    }
    // The name is read ahead of the rest because the place used in later messages contains the
    // object's path.
    Field(node, file, nullptr, nullptr).Read("name", object._name);

    const auto place = fmt::format("{}: {}", file, object.Path());
    Field data(node, place, nullptr, nullptr);
    // Marks the members handled elsewhere, since those left unread are taken for components below.
    // The fixed fields must be read before that point for the same reason.
    for (const std::string_view known : {SourceKey, "name", "children"}) {
        (void)data.Member(known);
    }
    data.Read("active", object._isActiveSelf);
    data.Read("position", object.LocalPosition);
    data.Read("scale", object.LocalScale);
    if (Vector3 angles{}; data.Read("rotation", angles)) {
        object.LocalRotation = Maths::Euler(angles);
    }
    if (int layer = 0; data.Read("layer", layer)) {
        object.SetLayer(layer);
    }

    data.ForEachMember([&](std::string_view key, Field& value) {
        // "Label#2" makes a "Label" but keeps the whole key, which lets one object hold several of
        // a type and references tell them apart.
        const auto factory = Types().Find(key.substr(0, key.find('#')));
        if (!factory) {
            value.Fail("unknown component or field");
        }
        // The pointer aims at this component's node yet shares ownership of the whole document,
        // which keeps the data for later copies.
        AddComponent(object, {factory, key, Document(document, &node[std::string(key)])}, nullptr, file);
    });
    if (data.Has("children")) {
        for (const auto& child : node["children"]) {
            Build(document, child, file, object);
        }
    }
}

void ObjectBuilder::AddComponent(SceneObject& object, Component::Origin origin, const Component* original,
                                 std::string_view file) {
    auto made = origin.Factory();
    if (!dynamic_cast<Component*>(made.get())) {
        throw AuthoringException(fmt::format("{}: {}.{}: this type is no component", file, object.Path(), origin.Key));
    }
    auto& component = *object._components.emplace_back(static_cast<Component*>(made.release()));
    component._owner = &object;
    component._origin = std::move(origin);
    // `file` may be a view into the document, which the callers hold until `ReadComponents` is
    // done.
    _parts.push_back({&component, original, file});
}

void ObjectBuilder::CopyTree(const SceneObject& original, SceneObject& copy) {
    _copies.emplace(&original, &copy);
    copy._layer = original._layer;
    copy._isActiveSelf = original._isActiveSelf;
    copy.LocalPosition = original.LocalPosition;
    copy.LocalRotation = original.LocalRotation;
    copy.LocalScale = original.LocalScale;

    for (const auto& component : original._components) {
        // Components without a factory cannot be made again and are left out of the copy. The new
        // origin is given no references, as `CopyResolver` counts up from the first.
        if (const auto& origin = component->_origin; origin.Factory) {
            AddComponent(copy, {origin.Factory, origin.Key, origin.Data}, component.get(), {});
            _copies.emplace(component.get(), _parts.back().Made);
        }
    }
    for (const auto& child : original._children) {
        CopyTree(*child, copy.Adopt(std::unique_ptr<SceneObject>(new SceneObject(child->_name))));
    }
}

void ObjectBuilder::ReadComponents() {
    for (const auto& part : _parts) {
        auto& component = *part.Made;
        const auto& origin = component._origin;
        if (part.Original) {
            // Takes the state that the original has now, not the authored one. A component
            // attached in code has no data, so its copy starts from the defaults of its type.
            component._isEnabled = part.Original->_isEnabled;
            if (origin.Data) {
                CopyResolver references(*this, part);
                Field data(*origin.Data, origin.Key, nullptr, &references);
                (void)data.Member("enabled");
                component.Read(data);
            }
        } else {
            PathResolver references(component);
            const auto place = fmt::format("{}: {}.{}", part.File, component.Owner().Path(), origin.Key);
            Field data(*origin.Data, place, nullptr, &references);
            data.Read("enabled", component._isEnabled);
            data.Into(component);
        }
    }
    // A second pass, so `OnAfterLoad` can rely on the fields of the other components in the tree.
    for (const auto& part : _parts) {
        part.Made->OnAfterLoad();
    }
}

}  // namespace Korvath::Engine
