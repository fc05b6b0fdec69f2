#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/ui/drawing/atlas.h"

namespace Korvath::Engine {

enum class Typeface : std::uint8_t { Regular, Bold, Icons };

struct Glyph {
    Typeface Face = Typeface::Regular;
    std::uint16_t Index = 0;

    bool operator==(const Glyph&) const = default;
};

/// How one glyph is to be painted.
struct GlyphRaster {
    static constexpr int MaxPixelSize = 511;
    static constexpr int MaxOutline = 255;
    static constexpr int Subpixels = 4;

    Glyph Shape;
    int PixelSize = 0;
    /// In quarter pixels, by which the glyph is shifted to the right and grown on every side.
    int Shift = 0;
    int Outline = 0;

    /// Never has the top bit set.
    [[nodiscard]] std::uint64_t AtlasKey() const;
};

/// The game's typeface in two weights, and the icon font. Lengths are shares of the font size.
class Fonts {
public:
    static constexpr float CapitalHeight = 0.65f;
    /// How far above its origin the middle of an icon lies. Icons are squares.
    static constexpr float IconMiddle = 0.375f;

    /// Throws `IOException` when a font is not installed.
    Fonts();
    ~Fonts();

    /// Those of the running engine.
    [[nodiscard]] static Fonts& Current();

    [[nodiscard]] Glyph Find(Typeface face, char32_t codePoint) const;
    [[nodiscard]] std::optional<Glyph> FindIcon(const std::string& name) const;
    [[nodiscard]] float Advance(Glyph glyph) const;
    [[nodiscard]] float Kerning(Glyph left, Glyph right) const;
    /// White, with the glyph's coverage as alpha.
    [[nodiscard]] Bitmap Paint(const GlyphRaster& raster) const;

private:
    struct Library;

    std::unique_ptr<Library> _library;
};

}  // namespace Korvath::Engine
