/*
 * Looks up, measures and paints glyphs through FreeType, whose faces are opened once by the
 * constructor and shared by the methods. Metrics are read in unscaled font units and divided by
 * the em, so they do not depend on the pixel size that `Paint` leaves set on a face. `Paint` also
 * reuses the face's single glyph slot and copies the result out before returning.
 */
#include "engine/ui/text/fonts.h"

#include <array>

#include <freetype/freetype.h>
#include <freetype/ftadvanc.h>
#include <freetype/ftoutln.h>

#include "engine/runtime.h"
#include "platform/errors.h"

namespace Korvath::Engine {
namespace {

/// In the order of `Typeface`.
constexpr std::array FontFiles{
    "/usr/share/fonts/truetype/play/Play-Regular.ttf",
    "/usr/share/fonts/truetype/play/Play-Bold.ttf",
    "/usr/share/fonts/truetype/materialdesignicons-webfont/materialdesignicons-webfont.ttf",
};

// FreeType outlines use 64 units to a pixel, so a quarter is 16.
constexpr int QuarterPixel = 64 / GlyphRaster::Subpixels;

}  // namespace

// Packs the fields side by side: 16 bits for the index, 4 each for face and shift, 8 for the
// outline, and the pixel size on top. Values must be non-negative and within the limits of
// `GlyphRaster`, or they run into their neighbours and different glyphs share a key.
std::uint64_t GlyphRaster::AtlasKey() const {
    const auto field = [](auto value, int position) { return static_cast<std::uint64_t>(value) << position; };
    return field(Shape.Index, 0) | field(Shape.Face, 16) | field(Shift, 20) | field(Outline, 24) | field(PixelSize, 32);
}

struct Fonts::Library {
    FT_Library Handle = nullptr;
    std::array<FT_Face, FontFiles.size()> Faces{};
    /// The font itself finds a name only by going through all of them.
    std::unordered_map<std::string, FT_UInt> KnownIcons;

    // This closes the faces as well, so they are not released one by one.
    ~Library() { FT_Done_FreeType(Handle); }

    FT_Face operator[](Typeface face) const { return Faces[static_cast<int>(face)]; }
};

Fonts::Fonts() : _library(std::make_unique<Library>()) {
    FT_Init_FreeType(&_library->Handle);
    for (std::size_t i = 0; i < FontFiles.size(); ++i) {
        if (FT_New_Face(_library->Handle, FontFiles[i], 0, &_library->Faces[i]) != 0) {
            // The library is already a complete member here, so its destructor still runs when
            // this throws.
            throw IOException(std::string("Cannot read the font ") + FontFiles[i] + ". Is its package installed?");
        }
    }
}

Fonts::~Fonts() = default;

Fonts& Fonts::Current() {
    return Runtime::Current().Get<Fonts>();
}

// A character the font lacks gives index 0, its glyph for missing characters.
Glyph Fonts::Find(Typeface face, char32_t codePoint) const {
    return {face, static_cast<std::uint16_t>(FT_Get_Char_Index((*_library)[face], codePoint))};
}

std::optional<Glyph> Fonts::FindIcon(const std::string& name) const {
    // An unknown name is entered as 0, which counts as not found, so it is searched for again on
    // the next call.
    auto& index = _library->KnownIcons[name];
    if (index == 0) {
        index = FT_Get_Name_Index((*_library)[Typeface::Icons], name.c_str());
    }
    return index == 0 ? std::nullopt : std::optional(Glyph{Typeface::Icons, static_cast<std::uint16_t>(index)});
}

float Fonts::Advance(Glyph glyph) const {
    const auto face = (*_library)[glyph.Face];
    FT_Fixed advance = 0;
    FT_Get_Advance(face, glyph.Index, FT_LOAD_NO_SCALE, &advance);
    return static_cast<float>(advance) / face->units_per_EM;
}

// Glyphs of different faces have no kerning; an icon next to a letter gets 0.
float Fonts::Kerning(Glyph left, Glyph right) const {
    const auto face = (*_library)[left.Face];
    FT_Vector kerning{};
    if (left.Face == right.Face) {
        FT_Get_Kerning(face, left.Index, right.Index, FT_KERNING_UNSCALED, &kerning);
    }
    return static_cast<float>(kerning.x) / face->units_per_EM;
}

Bitmap Fonts::Paint(const GlyphRaster& raster) const {
    const auto face = (*_library)[raster.Shape.Face];
    // Light hinting snaps glyphs vertically only, which leaves the horizontal quarter pixel shifts
    // intact.
    const int hinting = raster.Shape.Face == Typeface::Icons ? FT_LOAD_NO_HINTING : FT_LOAD_TARGET_LIGHT;
    if (FT_Set_Pixel_Sizes(face, 0, raster.PixelSize) != 0 ||
        FT_Load_Glyph(face, raster.Shape.Index, hinting | FT_LOAD_NO_BITMAP) != 0) {
        return {};
    }
    const auto slot = face->glyph;
    const int growth = raster.Outline * QuarterPixel;
    // Emboldening grows the outline to the right and upwards, so it is moved back by half. An
    // outline of 4 adds 128 units and moves back 64, one pixel on every side.
    FT_Outline_Embolden(&slot->outline, 2 * growth);
    FT_Outline_Translate(&slot->outline, raster.Shift * QuarterPixel - growth, -growth);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) {
        return {};
    }

    Bitmap bitmap(static_cast<int>(slot->bitmap.width), static_cast<int>(slot->bitmap.rows));
    // FreeType gives the top row above the baseline, the offset wants the bottom: a top of 10 and
    // a height of 12 give -2.
    bitmap.Offset = {slot->bitmap_left, slot->bitmap_top - bitmap.Height};
    for (int y = 0; y < bitmap.Height; ++y) {
        for (int x = 0; x < bitmap.Width; ++x) {
            // Rows are `pitch` bytes apart, which may be more than the width. Coverage goes into
            // the colour channels too, so the white is already multiplied by its alpha.
            const auto coverage = slot->bitmap.buffer[y * slot->bitmap.pitch + x];
            bitmap.At(x, y) = {coverage, coverage, coverage, coverage};
        }
    }
    return bitmap;
}

}  // namespace Korvath::Engine
