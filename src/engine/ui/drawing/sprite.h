#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/scene/field.h"
#include "engine/ui/text/fonts.h"

namespace Korvath::Engine {

class Template;

/// A picture of a template's meshes, which fill it whatever their size.
struct Portrait {
    std::shared_ptr<const Template> Subject;
    /// Where the viewer stands, in degrees: 0 is in front of the subject, which looks along +z.
    float Yaw = -30;
    float Pitch = 12;
    /// Above 1, a close-up.
    float Zoom = 1;
    /// The height that a close-up looks at, from 0 at the feet to 1 at the top.
    float Focus = 0.5f;
};

/// A picture for an `Image`: an icon, a portrait, or nothing. Authored as "coin", {"icon": "coin", "color": "#fc3"} or
/// {"portrait": "robots/scout", "zoom": 1.5}.
class Sprite {
public:
    /// Throws `ArgumentException` for a name that the icon font does not have.
    [[nodiscard]] static Sprite FromIcon(const std::string& name, Color color = {1, 1, 1, 1});

    void Read(Field& data);

    explicit operator bool() const { return !_name.empty(); }
    /// The icon's name or the portrait's address.
    [[nodiscard]] const std::string& Name() const { return _name; }
    bool operator==(const Sprite&) const = default;

private:
    friend class Painter;

    std::string _name;
    Glyph _icon;
    Color _color{1, 1, 1, 1};
    std::shared_ptr<const Portrait> _portrait;
    /// The same for equal portraits.
    std::uint64_t _portraitHash = 0;
};

}  // namespace Korvath::Engine
