#pragma once

#include <limits>
#include <span>
#include <vector>

#include "engine/ui/text/rich_text.h"

namespace Korvath::Engine {

/// The room that a text has, and what it does when that is too little.
struct TextBox {
    Vector2 Size{std::numeric_limits<float>::infinity()};
    float FontSize = 0;
    /// The font shrinks as far as this before anything is cut off.
    float MinFontSize = 0;
    float LineHeight = 1.2f;
    bool Wrap = false;
    /// What does not fit is replaced by an ellipsis; otherwise it sticks out.
    bool Ellipsis = false;
    /// 0 is left or bottom, 1 is right or top.
    Vector2 Alignment{0, 1};

    bool operator==(const TextBox&) const = default;
};

struct PlacedGlyph {
    Glyph Shape;
    /// From the lower left corner of the box.
    Vector2 Origin{};
    float Size = 0;
    std::optional<Color> Tint;
};

/// Breaks a text into lines and places its glyphs. It keeps its memory from one text to the next.
class TextLayout {
public:
    /// The room that the text takes at the box's full font size.
    [[nodiscard]] Vector2 Measure(std::span<const RichCharacter> text, const TextBox& box);
    void Arrange(std::span<const RichCharacter> text, const TextBox& box, const Fonts& fonts);

    [[nodiscard]] std::span<const PlacedGlyph> Glyphs() const { return _glyphs; }
    [[nodiscard]] float FontSize() const { return _fontSize; }
    [[nodiscard]] int LineCount() const { return _lineCount; }
    /// Whether the text was cut off or sticks out.
    [[nodiscard]] bool Overflows() const { return _overflows; }

private:
    struct Line {
        std::size_t First = 0;
        std::size_t End = 0;
        float Width = 0;
        float Scale = 1;
    };

    struct Extent {
        /// In font sizes.
        Vector2 Size{};
        bool SplitsWord = false;
    };

    Extent BreakLines(std::span<const RichCharacter> text, const TextBox& box, float fontSize);
    void PlaceLine(std::span<const RichCharacter> text, Line line, const TextBox& box, float middle, bool isCutOff,
                   const Fonts& fonts);

    std::vector<Line> _lines;
    std::vector<PlacedGlyph> _glyphs;
    float _fontSize = 0;
    int _lineCount = 0;
    bool _overflows = false;
};

}  // namespace Korvath::Engine
