/*
 * Builds sprites from an icon's name or from authored data, and rejects names that the icon font
 * does not have. The name also marks a sprite as not empty, so both ways set it.
 */
#include "engine/ui/drawing/sprite.h"

#include "engine/scene/assets.h"

namespace Korvath::Engine {
namespace {

std::string NoSuchIcon(const std::string& name) {
    return "there is no icon named '" + name + "'";
}

}  // namespace

Sprite Sprite::FromIcon(const std::string& name, Color color) {
    const auto icon = Fonts::Current().FindIcon(name);
    if (!icon) {
        throw ArgumentException(NoSuchIcon(name), "name");
    }
    Sprite sprite;
    sprite._name = name;
    sprite._icon = *icon;
    sprite._color = color;
    return sprite;
}

void Sprite::Read(Field& data) {
    *this = {};
    // Null leaves the empty sprite from the line above.
    if (data.IsNull()) {
        return;
    }
    data.Read("color", _color);
    if (Portrait portrait; data.Read("portrait", portrait.Subject)) {
        data.Read("yaw", portrait.Yaw);
        data.Read("pitch", portrait.Pitch);
        data.Read("zoom", portrait.Zoom);
        data.Read("focus", portrait.Focus);
        _name = portrait.Subject->Address();
        // Made from the address and the settings, not from the pointer, so equal portraits that
        // were read separately share one painting.
        _portraitHash = std::hash<std::string>()(_name);
        for (const float setting : {portrait.Yaw, portrait.Pitch, portrait.Zoom, portrait.Focus}) {
            _portraitHash = _portraitHash * 31 + std::hash<float>()(setting);
        }
        _portrait = std::make_shared<Portrait>(std::move(portrait));
        return;
    }

    // Reached only without a portrait, so a portrait wins when the data names both.
    data.ReadShort("icon", _name);
    const auto icon = Fonts::Current().FindIcon(_name);
    if (!icon) {
        data.Fail(NoSuchIcon(_name));
    }
    _icon = *icon;
}

}  // namespace Korvath::Engine
