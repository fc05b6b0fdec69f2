/*
 * Packs bitmaps into one texture on horizontal shelves and remembers by key where each one went. A
 * new bitmap gets its place from `FindShelf`, which may add rows to the texture, and is then
 * copied in. The rows it touched pile up until `TakeChangedRows` hands them over. Room comes back
 * only through `Clear`.
 */
#include "engine/ui/drawing/atlas.h"

#include <utility>

namespace Korvath::Engine {
namespace {

constexpr int WhiteSide = 4;
/// Clear pixels around each entry keep its neighbours out of filtered samples.
constexpr int Margin = 1;

}  // namespace

void Atlas::Clear() {
    _texture = Bitmap(Side, WhiteSide);
    for (int y = 0; y < WhiteSide; ++y) {
        std::fill_n(&_texture.At(0, y), WhiteSide, Pixel{255, 255, 255, 255});
    }
    // Counts as full, so that no bitmap lands beside the white patch.
    _shelves.assign(1, {.Height = WhiteSide, .UsedWidth = Side});
    _entries.clear();
    _changedRows = {0, WhiteSide};
    _hasOverflowed = false;
}

Atlas::Rows Atlas::TakeChangedRows() {
    return std::exchange(_changedRows, {});
}

const Atlas::Entry& Atlas::Add(std::uint64_t key, const Bitmap& bitmap) {
    // Stored before the checks below, so an empty bitmap or one without room is not painted again
    // until `Clear`.
    auto& entry = _entries[key];
    if (bitmap.Pixels.empty()) {
        return entry;
    }
    auto* shelf = FindShelf(bitmap.Width + 2 * Margin, bitmap.Height + 2 * Margin);
    if (!shelf) {
        _hasOverflowed = true;
        return entry;
    }

    const int left = shelf->UsedWidth + Margin;
    const int top = shelf->Top + Margin;
    shelf->UsedWidth += bitmap.Width + 2 * Margin;
    for (int y = 0; y < bitmap.Height; ++y) {
        std::copy_n(&bitmap.At(0, y), bitmap.Width, &_texture.At(left, top + y));
    }
    _changedRows = {std::min(_changedRows.First, shelf->Top), std::max(_changedRows.End, shelf->Top + shelf->Height)};

    // UVs divide by the full side and not by the present height, so they stay right as the texture
    // grows.
    entry = {.Bounds = {bitmap.Offset, {bitmap.Width, bitmap.Height}},
             .UvMin = Vector2(left, top + bitmap.Height) / float{Side},
             .UvMax = Vector2(left + bitmap.Width, top) / float{Side}};
    return entry;
}

Atlas::Shelf* Atlas::FindShelf(int width, int height) {
    // A height of 30 rounds up to 32; an existing shelf of 32 or 40 will do, but not one of 48.
    const int shelfHeight = (height + 7) / 8 * 8;
    for (auto& shelf : _shelves) {
        if (shelf.Height >= height && shelf.Height <= shelfHeight * 5 / 4 && shelf.UsedWidth + width <= Side) {
            return &shelf;
        }
    }
    const int top = _texture.Height;
    if (width > Side || top + shelfHeight > Side) {
        return nullptr;
    }
    _texture.Height += shelfHeight;
    _texture.Pixels.resize(static_cast<std::size_t>(Side) * _texture.Height);
    return &_shelves.emplace_back(Shelf{.Top = top, .Height = shelfHeight});
}

}  // namespace Korvath::Engine
