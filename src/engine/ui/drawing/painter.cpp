/*
 * Chooses the size at which a glyph or sprite is painted, gets the painted bitmap from the atlas
 * under a key, and adds a quad that shows it. Icons are drawn as glyphs, while portraits come from
 * the studio and are also kept outside the atlas. Sizes go in steps, because each different one
 * takes up room of its own.
 */
#include "engine/ui/drawing/painter.h"

#include "platform/numbers.h"

namespace Korvath::Engine {
namespace {

/// Larger glyphs gain nothing from being placed between pixels.
constexpr int MaxSubpixelSize = 36;
constexpr int PortraitStep = 32;
constexpr int MaxPortraitSide = 768;

/// Pixels per unit to paint at. Objects whose scale is animated share a few sizes instead of flooding the atlas.
float PaintingScale(const Brush& brush) {
    const float ratio = brush.Place.Scale() / brush.CanvasScale;
    // Rounds up to a power of two, with some slack: an object at 1.1 times the canvas scale is
    // still painted at that scale, one at 1.2 times at double.
    return ratio == 1 ? brush.CanvasScale : brush.CanvasScale * std::exp2(std::ceil(std::log2(ratio) - 0.2f));
}

}  // namespace

void Painter::DrawGlyph(const Brush& brush, const PlacedGlyph& glyph, Color color, float outline) {
    const auto& place = brush.Place;
    const float scale = PaintingScale(brush);
    const float pixelSize = glyph.Size * scale;
    if (!(pixelSize >= 1)) {
        return;
    }
    GlyphRaster raster{
        .Shape = glyph.Shape,
        .PixelSize = std::min(Numbers::Saturate(pixelSize + 0.5f), GlyphRaster::MaxPixelSize),
        .Outline = std::clamp(Numbers::Saturate(outline * scale * GlyphRaster::Subpixels), 0, GlyphRaster::MaxOutline)};

    auto origin = glyph.Origin;
    float unitsPerPixel = glyph.Size / static_cast<float>(raster.PixelSize);
    // Here the glyph is painted exactly as large as it shows, so one texel can fall on one pixel.
    // Otherwise the quad is stretched to fit.
    if (place.IsUpright() && place.Right.x == scale && place.Up.y == scale && pixelSize < GlyphRaster::MaxPixelSize) {
        const bool isSmallText = raster.PixelSize <= MaxSubpixelSize && glyph.Shape.Face != Typeface::Icons;
        const float steps = isSmallText ? GlyphRaster::Subpixels : 1;
        const auto pixel = place.ToScreen(origin);
        const float x = std::round(pixel.x * steps) / steps;
        // The fraction goes into the raster and the quad starts on a whole pixel. With 4 steps,
        // for example, 10.3 becomes 10.25: pixel 10 and a shift of 1.
        raster.Shift = Numbers::Saturate((x - std::floor(x)) * GlyphRaster::Subpixels);
        origin = place.ToLocal({std::floor(x), std::round(pixel.y)});
        unitsPerPixel = 1 / scale;
    }

    const auto& entry = Texture.Get(raster.AtlasKey(), [&] { return _fonts.Paint(raster); });
    List.AddTexture(brush, {origin + entry.Bounds.Min * unitsPerPixel, entry.Bounds.Size * unitsPerPixel}, entry,
                    color);
}

void Painter::DrawSprite(const Brush& brush, const Sprite& sprite, const Rect& area) {
    const float side = std::min(area.Size.x, area.Size.y);
    const auto corner = area.Center() - side / 2;
    if (!sprite || !(side > 0)) {
        return;
    }
    if (!sprite._portrait) {
        const Vector2 origin{corner.x, area.Center().y - side * Fonts::IconMiddle};
        return DrawGlyph(brush, {sprite._icon, origin, side, std::nullopt}, sprite._color);
    }
    if (!_studio) {
        return;
    }

    // A side of 100 pixels needs 4 steps and is painted at 128.
    const int steps = std::clamp(Numbers::Saturate(std::ceil(side * PaintingScale(brush) / PortraitStep)), 1,
                                 MaxPortraitSide / PortraitStep);
    // The steps reach 24 at most and so fit into the low five bits. Raising the limit to 32 steps
    // or more would mix them up with the hash.
    const auto key = std::uint64_t{1} << 63 | sprite._portraitHash << 5 | steps;
    // The return type is spelled out to hand over the cached bitmap itself; a deduced one would
    // copy it.
    const auto& entry = Texture.Get(key, [&]() -> const Bitmap& {
        const auto [portrait, isNew] = _portraits.try_emplace(key);
        if (isNew) {
            portrait->second = _studio(*sprite._portrait, steps * PortraitStep);
        }
        return portrait->second;
    });
    List.AddTexture(brush, {corner, Vector2(side)}, entry, sprite._color);
}

}  // namespace Korvath::Engine
