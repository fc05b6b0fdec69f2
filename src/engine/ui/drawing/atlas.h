#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "engine/maths.h"

namespace Korvath::Engine {

struct Pixel {
    std::uint8_t R = 0;
    std::uint8_t G = 0;
    std::uint8_t B = 0;
    std::uint8_t A = 0;

    bool operator==(const Pixel&) const = default;
};

/// Rows from the top down, with premultiplied alpha.
struct Bitmap {
    int Width = 0;
    int Height = 0;
    std::vector<Pixel> Pixels;
    /// From the origin of a glyph to the lower left corner of its bitmap.
    Vector2 Offset{};

    Bitmap() = default;
    Bitmap(int width, int height) : Width(width), Height(height), Pixels(static_cast<std::size_t>(width) * height) {}

    [[nodiscard]] Pixel& At(int x, int y) { return Pixels[y * Width + x]; }
    [[nodiscard]] const Pixel& At(int x, int y) const { return Pixels[y * Width + x]; }
};

/// The one texture of the UI. Glyphs, icons and portraits are put into it at the size at which they are shown.
class Atlas {
public:
    static constexpr int Side = 2048;
    /// The middle of a white patch, for untextured shapes.
    static constexpr Vector2 WhiteUv{2.0f / Side, 2.0f / Side};

    struct Entry {
        /// In pixels, about the origin of the bitmap. Empty for a bitmap that found no room.
        Rect Bounds;
        /// Of the lower left and the upper right corner.
        Vector2 UvMin{};
        Vector2 UvMax{};
    };

    struct Rows {
        int First = Side;
        int End = 0;
    };

    Atlas() { Clear(); }

    /// Calls `paint` for a bitmap only when the key is new.
    template <typename Paint>
    const Entry& Get(std::uint64_t key, Paint paint) {
        const auto found = _entries.find(key);
        return found != _entries.end() ? found->second : Add(key, paint());
    }

    [[nodiscard]] bool HasOverflowed() const { return _hasOverflowed; }
    void Clear();

    [[nodiscard]] const Bitmap& Texture() const { return _texture; }
    /// The rows written since the last call.
    Rows TakeChangedRows();

private:
    struct Shelf {
        int Top = 0;
        int Height = 0;
        int UsedWidth = 0;
    };

    const Entry& Add(std::uint64_t key, const Bitmap& bitmap);
    Shelf* FindShelf(int width, int height);

    Bitmap _texture;
    std::vector<Shelf> _shelves;
    std::unordered_map<std::uint64_t, Entry> _entries;
    Rows _changedRows;
    bool _hasOverflowed = false;
};

}  // namespace Korvath::Engine
