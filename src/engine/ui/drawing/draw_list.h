#pragma once

#include <optional>
#include <span>
#include <vector>

#include "engine/ui/drawing/atlas.h"
#include "platform/enum_names.h"

namespace Korvath::Engine {

/// Carries a rectangle's own units to screen pixels.
struct Placement {
    Vector2 Origin{};
    Vector2 Right{1, 0};
    Vector2 Up{0, 1};

    [[nodiscard]] Vector2 ToScreen(Vector2 local) const { return Origin + Right * local.x + Up * local.y; }
    /// Not a number when the placement has been scaled to nothing.
    [[nodiscard]] Vector2 ToLocal(Vector2 screen) const;
    /// The upright screen rectangle around a local one.
    [[nodiscard]] Rect Bounds(const Rect& local) const;
    /// Pixels per unit.
    [[nodiscard]] float Scale() const { return std::max(glm::length(Right), glm::length(Up)); }
    [[nodiscard]] bool IsUpright() const { return Right.y == 0 && Up.x == 0; }
};

/// The common part; of size zero when there is none.
[[nodiscard]] Rect Intersection(const Rect& first, const Rect& second);

/// A box with rounded or cut corners, a border, a gradient, and a shadow or glow around it.
struct PanelStyle {
    /// Upper left, upper right, lower right, lower left.
    Vector4 Corners{};
    bool CutCorners = false;
    Color Fill{1, 1, 1, 1};
    /// The fill at the bottom, or at the right when `HorizontalGradient` is set.
    std::optional<Color> FillEnd;
    bool HorizontalGradient = false;
    float BorderWidth = 0;
    Color Border{1, 1, 1, 1};
    float ShadowSize = 0;
    Color Shadow{0, 0, 0, 0.5f};
    float GlowSize = 0;
    Color Glow{1, 1, 1, 0.6f};
};

KORVATH_ENUM(FillMethod, Right, Left, Up, Down, Clockwise, CounterClockwise);

/// What every shape is drawn with.
struct Brush {
    Placement Place;
    /// Pixels per unit of the canvas, before any object was scaled.
    float CanvasScale = 1;
    /// In pixels.
    Rect Clip;
    Color Tint{1, 1, 1, 1};
    bool IsGrey = false;
    /// False below a canvas group that locks its controls.
    bool IsInteractable = true;
    /// Below 1, only that share of `FillArea` shows. A radial fill starts at the top.
    float FillAmount = 1;
    FillMethod Fill = FillMethod::Right;
    Rect FillArea;

    void Multiply(Color color) { Tint = {Tint.R * color.R, Tint.G * color.G, Tint.B * color.B, Tint.A * color.A}; }
};

/// Lengths are pixels and colours are premultiplied. `Shape` and what follows it is the same across a triangle.
struct UiVertex {
    Vector2 Position{};
    Vector2 Uv{};
    /// From the middle of the box.
    Vector2 Local{};
    Vector4 Fill{};
    /// Half the width, half the height, the border's width, the width over which the edge fades.
    Vector4 Shape{};
    Vector4 Corners{};
    Vector4 Border{};
    /// 1 for cut corners; 1 for a grey texture.
    Vector2 Switches{};

    bool operator==(const UiVertex&) const = default;
};

/// The whole UI of a frame as one run of triangles, already clipped, that sample one atlas.
class DrawList {
public:
    void Clear();
    void AddPanel(const Brush& brush, const Rect& area, const PanelStyle& style);
    /// `area` is in the brush's units.
    void AddTexture(const Brush& brush, const Rect& area, const Atlas::Entry& entry, Color color);

    [[nodiscard]] std::span<const UiVertex> Vertices() const { return _vertices; }
    [[nodiscard]] std::span<const std::uint32_t> Indices() const { return _indices; }
    /// Whether one panel hides all of `pixels` under an opaque fill, so that nothing behind the UI shows there.
    [[nodiscard]] bool Hides(const Rect& pixels) const;

private:
    class Polygon;

    void AddBox(const Brush& brush, const Rect& area, UiVertex look, Vector4 fillEnd, bool horizontal);
    void AddFilled(const Brush& brush, Polygon polygon);
    void AddClipped(const Brush& brush, Polygon polygon);

    std::vector<UiVertex> _vertices;
    std::vector<std::uint32_t> _indices;
    /// The largest opaque panel, in whole pixels that it covers entirely.
    Rect _opaque;
};

}  // namespace Korvath::Engine
