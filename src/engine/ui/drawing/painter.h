#pragma once

#include <functional>

#include "engine/ui/drawing/draw_list.h"
#include "engine/ui/drawing/sprite.h"
#include "engine/ui/text/text_layout.h"

namespace Korvath::Engine {

/// Turns glyphs and sprites into triangles and the texture that goes with them. Its owner shows both.
class Painter {
public:
    /// Paints a square portrait with so many pixels to a side.
    using PortraitStudio = std::function<Bitmap(const Portrait&, int side)>;

    /// Without a studio, portraits are left out.
    explicit Painter(PortraitStudio studio = nullptr) : _studio(std::move(studio)) {}

    /// `outline` grows the glyph by so many units.
    void DrawGlyph(const Brush& brush, const PlacedGlyph& glyph, Color color, float outline = 0);
    /// As large as fits the area, in its middle.
    void DrawSprite(const Brush& brush, const Sprite& sprite, const Rect& area);

    DrawList List;
    Atlas Texture;

private:
    const Fonts& _fonts = Fonts::Current();
    PortraitStudio _studio;
    /// Kept so that clearing the atlas does not mean rendering them again.
    std::unordered_map<std::uint64_t, Bitmap> _portraits;
};

}  // namespace Korvath::Engine
