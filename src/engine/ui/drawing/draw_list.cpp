/*
 * Turns panels and atlas entries into clipped, indexed triangles. A shape starts as a quad in the
 * brush's units, loses what the fill amount hides in `AddFilled`, and is moved to screen pixels
 * and clipped in `AddClipped`, which appends it to the shared vertex and index lists. Triangles
 * stay in the order of the calls, so later shapes lie over earlier ones. On the side, `AddPanel`
 * remembers the largest opaque area for `Hides`.
 */
#include "engine/ui/drawing/draw_list.h"

#include <algorithm>
#include <array>

#include <glm/common.hpp>

namespace Korvath::Engine {
namespace {

/// Counter-clockwise from the lower left.
constexpr std::array<Vector2, 4> UnitCorners{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};

// Grey is taken before alpha is multiplied in, so it does not depend on how translucent the colour
// is. With a white tint, white at half alpha becomes 0.5 in all four parts.
Vector4 Shade(const Brush& brush, Color color) {
    Vector3 rgb{color.R * brush.Tint.R, color.G * brush.Tint.G, color.B * brush.Tint.B};
    if (brush.IsGrey) {
        rgb = Vector3(glm::dot(rgb, {0.3f, 0.59f, 0.11f}));
    }
    const float alpha = color.A * brush.Tint.A;
    return {rgb * alpha, alpha};
}

/// Moves the edges onto whole pixels, which keeps thin borders sharp.
Rect Snapped(const Placement& place, const Rect& area) {
    // The edges of a turned or skewed rectangle do not run along pixel rows, so there is nothing
    // to round to.
    if (!place.IsUpright()) {
        return area;
    }
    const auto min = glm::round(place.ToScreen(area.Min));
    const auto size = place.ToScreen(area.Max()) - place.ToScreen(area.Min);
    const auto max = glm::round(place.ToScreen(area.Max()));
    // A side that rounds away still gets one pixel, in the direction in which it ran: edges at
    // 10.1 and 10.4 both round to 10, and the second moves on to 11.
    const Vector2 atLeastOnePixel{max.x == min.x ? min.x + glm::sign(size.x) : max.x,
                                  max.y == min.y ? min.y + glm::sign(size.y) : max.y};
    return {place.ToLocal(min), place.ToLocal(atLeastOnePixel) - place.ToLocal(min)};
}

}  // namespace

Vector2 Placement::ToLocal(Vector2 screen) const {
    const auto offset = screen - Origin;
    // Zero when the axes are parallel or one has no length; then no single local point belongs to
    // a screen point.
    const float determinant = Right.x * Up.y - Right.y * Up.x;
    if (determinant == 0) {
        return Vector2(NAN);
    }
    return Vector2(offset.x * Up.y - offset.y * Up.x, offset.y * Right.x - offset.x * Right.y) / determinant;
}

Rect Placement::Bounds(const Rect& local) const {
    // Adds up how far both axes reach, so a unit square turned by 45 degrees gets bounds about
    // 1.41 wide.
    const auto half = (glm::abs(Right * local.Size.x) + glm::abs(Up * local.Size.y)) * 0.5f;
    return {ToScreen(local.Center()) - half, half * 2.0f};
}

Rect Intersection(const Rect& first, const Rect& second) {
    const auto min = glm::max(first.Min, second.Min);
    const auto size = glm::min(first.Max(), second.Max()) - min;
    // One side without length empties both, so callers that multiply the sides never get a
    // positive area out of two negative ones.
    return {min, size.x > 0 && size.y > 0 ? size : Vector2()};
}

/// A convex polygon: a quad, less what two fill edges and four clip edges take off.
class DrawList::Polygon {
public:
    struct Point {
        Vector2 Position;
        Vector2 Uv;
        Vector2 Local;
        Vector4 Fill;
    };

    explicit Polygon(const UiVertex& look) : Look(look) {}

    void Add(const Point& point) {
        if (_count < _points.size()) {
            _points[_count++] = point;
        }
    }
    [[nodiscard]] std::span<Point> Points() { return {_points.data(), _count}; }

    /// Keeps the side of the line through `origin` that `normal` points to.
    void Cut(Vector2 origin, Vector2 normal) {
        // The distance to the line when `normal` has length 1, and positive on the side that is
        // kept.
        const auto height = [&](const Point& point) { return glm::dot(point.Position - origin, normal); };
        // Also true without any points, so a polygon that was cut away entirely passes through
        // later cuts unchanged.
        if (std::ranges::all_of(Points(), [&](const Point& point) { return height(point) >= 0; })) {
            return;
        }
        const auto before = _points;
        const auto count = std::exchange(_count, 0);
        for (std::size_t i = 0; i < count; ++i) {
            const auto& from = before[i];
            const auto& to = before[(i + 1) % count];
            // A point exactly on the line is not copied here. It comes back below as a crossing,
            // with `t` at 0 or 1.
            if (height(from) > 0) {
                Add(from);
            }
            if ((height(from) > 0) != (height(to) > 0)) {
                // Heights of 3 and -1 give 3 / 4, so the new point lies three quarters of the way
                // to `to`. Everything a point carries is mixed by the same share, which keeps
                // gradients and textures in place.
                const float t = height(from) / (height(from) - height(to));
                Add({glm::mix(from.Position, to.Position, t), glm::mix(from.Uv, to.Uv, t),
                     glm::mix(from.Local, to.Local, t), glm::mix(from.Fill, to.Fill, t)});
            }
        }
    }

    // Only a reference: the vertex must outlive the polygon and its copies.
    const UiVertex& Look;

private:
    // Cutting a convex polygon with a line adds at most one point, so four corners and six cuts
    // need no more than ten. Another cut needs more room here, because `Add` drops what does not
    // fit.
    std::array<Point, 10> _points;
    std::size_t _count = 0;
};

void DrawList::Clear() {
    _vertices.clear();
    _indices.clear();
    _opaque = {};
}

bool DrawList::Hides(const Rect& pixels) const {
    // Holds when the common part is as large as `pixels` itself. An area of size zero counts as
    // hidden.
    return Intersection(_opaque, pixels).Size == pixels.Size;
}

void DrawList::AddPanel(const Brush& brush, const Rect& area, const PanelStyle& style) {
    const float scale = brush.Place.Scale();
    // Negated as a whole, so that sizes which are not a number return here too.
    if (!(area.Size.x > 0 && area.Size.y > 0 && scale > 0)) {
        return;
    }
    const auto box = Snapped(brush.Place, area);
    const auto half = box.Size * scale * 0.5f;
    // Takes the sizes over into pixels. Corners stop at half the shorter side: at a scale of 1, a
    // radius of 20 on a box of 60 by 24 becomes 12.
    const auto look = [&](Vector4 fill, Vector4 border, float borderWidth, float fade) {
        return UiVertex{.Fill = fill,
                        .Shape = {half, borderWidth, fade},
                        .Corners = glm::min(style.Corners * scale, std::min(half.x, half.y)),
                        .Border = border,
                        .Switches = {style.CutCorners, 0}};
    };

    // Shadow and glow go in before the panel itself, which then covers their middle.
    if (style.ShadowSize > 0) {
        const auto shadow = Shade(brush, style.Shadow);
        const Rect lowered{box.Min - Vector2(0, style.ShadowSize / 3), box.Size};
        AddBox(brush, lowered, look(shadow, shadow, 0, 2 * style.ShadowSize * scale), shadow, false);
    }
    if (style.GlowSize > 0) {
        // All border and no fill, so that it does not shine through a translucent panel.
        AddBox(brush, box, look({}, Shade(brush, style.Glow), 0.5f, 2 * style.GlowSize * scale), {}, false);
    }
    // Whole pixels and at least one, so a border of 0.3 pixels still shows. Without a border the
    // width is negative, which the checks below take as none.
    const float borderWidth = style.BorderWidth > 0 ? std::max(1.0f, std::round(style.BorderWidth * scale)) : -2;
    const auto fill = Shade(brush, style.Fill);
    const auto fillEnd = Shade(brush, style.FillEnd.value_or(style.Fill));
    const auto border = Shade(brush, style.Border);
    if (fill.w > 0 || fillEnd.w > 0 || borderWidth > 0) {
        AddBox(brush, box, look(fill, border, borderWidth, 1), fillEnd, style.HorizontalGradient);
    }
    // Any translucent part, the border included, would let the scene show through.
    const bool isOpaque = fill.w >= 1 && fillEnd.w >= 1 && (borderWidth <= 0 || border.w >= 1);
    if (isOpaque && brush.Place.IsUpright() && !(brush.FillAmount < 1)) {
        // Within its corners, and in the pixels that its edge covers whole.
        const float corner = std::max({style.Corners.x, style.Corners.y, style.Corners.z, style.Corners.w});
        const auto bounds = brush.Place.Bounds({box.Min + corner, box.Size - 2 * corner});
        // Edges at 10.2 and 50.7 cover the pixels from 11 to 50. The small tolerance keeps a
        // rounding error, such as 10.0005 for 10, from costing a whole row.
        const auto min = glm::ceil(bounds.Min - 0.001f);
        const auto max = glm::floor(bounds.Max() + 0.001f);
        if (const auto covered = Intersection(brush.Clip, {min, max - min});
            covered.Size.x * covered.Size.y > _opaque.Size.x * _opaque.Size.y) {
            // One rectangle is kept and areas are not joined, so two panels side by side do not
            // count as one cover.
            _opaque = covered;
        }
    }
}

void DrawList::AddBox(const Brush& brush, const Rect& area, UiVertex look, Vector4 fillEnd, bool horizontal) {
    const float scale = brush.Place.Scale();
    const bool isSharp = look.Shape.w <= 1 && brush.Place.IsUpright();
    // A soft or turned edge needs room outside the box: half the fade and half a pixel on each
    // side. A fade of 12 pixels at a scale of 2 makes the quad 6.5 units larger in all.
    const auto size = area.Size + (isSharp ? 0 : (look.Shape.w + 1) / scale);

    Polygon polygon(look);
    for (const auto corner : UnitCorners) {
        // Measured from the middle, as `Local` is. The vertical gradient has `look.Fill` at the
        // upper corners and `fillEnd` at the lower ones.
        const auto offset = (corner - 0.5f) * size;
        polygon.Add({area.Center() + offset, Atlas::WhiteUv, offset * scale,
                     glm::mix(look.Fill, fillEnd, horizontal ? corner.x : 1 - corner.y)});
    }
    AddFilled(brush, polygon);
}

void DrawList::AddTexture(const Brush& brush, const Rect& area, const Atlas::Entry& entry, Color color) {
    if (entry.Bounds.Size.x == 0) {
        return;
    }
    // `Local` stays zero at all four corners, so the whole quad counts as the middle of a box and
    // no edge fades it. `Shade` greys only the colour; the switch is for the texture.
    const UiVertex look{.Shape = {8, 8, -2, 1}, .Switches = {0, brush.IsGrey}};
    const auto fill = Shade(brush, color);

    Polygon polygon(look);
    for (const auto corner : UnitCorners) {
        polygon.Add({area.Min + area.Size * corner, glm::mix(entry.UvMin, entry.UvMax, corner), {}, fill});
    }
    AddFilled(brush, polygon);
}

void DrawList::AddFilled(const Brush& brush, Polygon polygon) {
    const float amount = brush.FillAmount;
    const auto& area = brush.FillArea;
    // Catches an amount that is not a number as well as zero.
    if (!(amount > 0)) {
        return;
    }
    if (amount < 1) {
        // Cuts follow `FillArea` and not the shape's own area, so all shapes drawn with one brush
        // end at the same line. `Right` at 0.25 keeps what lies left of a quarter of the width.
        switch (brush.Fill) {
            case FillMethod::Right: polygon.Cut(area.Min + area.Size * amount, {-1, 0}); break;
            case FillMethod::Left: polygon.Cut(area.Max() - area.Size * amount, {1, 0}); break;
            case FillMethod::Up: polygon.Cut(area.Min + area.Size * amount, {0, -1}); break;
            case FillMethod::Down: polygon.Cut(area.Max() - area.Size * amount, {0, 1}); break;
            case FillMethod::Clockwise:
            case FillMethod::CounterClockwise: {
                // More than half a turn is not convex, so its first half goes out as a polygon of its own.
                const float side = brush.Fill == FillMethod::Clockwise ? 1 : -1;
                if (amount > 0.5f) {
                    auto firstHalf = polygon;
                    firstHalf.Cut(area.Center(), {side, 0});
                    AddClipped(brush, firstHalf);
                }
                const float angle = amount * 2 * Maths::Pi;
                polygon.Cut(area.Center(), {amount > 0.5f ? -side : side, 0});
                // The second line turns with the angle, measured from the top. Clockwise at 0.25
                // its normal points up, which leaves the upper right quarter. At 0.75 the right
                // half is already out, and this keeps the lower part of the left half.
                polygon.Cut(area.Center(), {-side * std::cos(angle), std::sin(angle)});
                break;
            }
        }
    }
    AddClipped(brush, polygon);
}

void DrawList::AddClipped(const Brush& brush, Polygon polygon) {
    // The clip is in pixels, so the points must be on the screen before the cuts.
    for (auto& point : polygon.Points()) {
        point.Position = brush.Place.ToScreen(point.Position);
    }
    polygon.Cut(brush.Clip.Min, {1, 0});
    polygon.Cut(brush.Clip.Min, {0, 1});
    polygon.Cut(brush.Clip.Max(), {-1, 0});
    polygon.Cut(brush.Clip.Max(), {0, -1});

    const auto first = static_cast<std::uint32_t>(_vertices.size());
    for (const auto& point : polygon.Points()) {
        auto& vertex = _vertices.emplace_back(polygon.Look);
        vertex.Position = point.Position;
        vertex.Uv = point.Uv;
        vertex.Local = point.Local;
        vertex.Fill = point.Fill;
    }
    // A fan around the first point, which works because the polygon is convex. Five points from
    // index 10 give 10 11 12, 10 12 13 and 10 13 14; a polygon that was clipped away gives
    // nothing.
    for (auto i = first + 2; i < _vertices.size(); ++i) {
        _indices.insert(_indices.end(), {first, i - 1, i});
    }
}

}  // namespace Korvath::Engine
