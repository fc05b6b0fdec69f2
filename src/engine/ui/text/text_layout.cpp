/*
 * Breaks characters into lines, shrinks the font until they fit and places the glyphs, with y up
 * from the bottom of the box. `BreakLines` counts in font sizes and refills `_lines`, which
 * `Arrange` reads afterwards, so each new font size needs a new call. `Measure` shares that step
 * and therefore overwrites `_lines` too, but leaves the placed glyphs alone.
 */
#include "engine/ui/text/text_layout.h"

namespace Korvath::Engine {
namespace {

/// In font sizes. A box made to measure must fit its text despite rounding.
constexpr float Tolerance = 0.01f;
/// The share of a line's height that is blank, and may stick out of a box.
constexpr float Leading = 0.25f;
constexpr float ShrinkStep = 0.95f;

bool IsSpace(const RichCharacter& character) {
    return character.CodePoint == ' ' || character.CodePoint == '\n' || character.CodePoint == '\t';
}

}  // namespace

TextLayout::Extent TextLayout::BreakLines(std::span<const RichCharacter> text, const TextBox& box, float fontSize) {
    // A box 200 wide at font size 20 has room for 10.01.
    const float room = box.Wrap ? box.Size.x / fontSize + Tolerance : INFINITY;
    Extent extent;
    _lines.clear();
    // A newline belongs to the line it ends, so "a\n" is one line, while "a\n\nb" is three.
    for (std::size_t next = 0; next < text.size();) {
        Line line{.First = next, .End = next};
        std::optional<Line> atLastBreak;
        std::size_t afterLastBreak = 0;
        for (float pen = 0; next < text.size();) {
            const auto& character = text[next];
            if (character.CodePoint == '\n') {
                ++next;
                break;
            }
            // Spaces may run over the edge, and a line takes at least one visible character
            // however narrow the box, or the loop would not advance.
            if (!IsSpace(character) && pen + character.Advance > room && line.End > line.First) {
                extent.SplitsWord |= !atLastBreak;
                // Goes back to the last break and reads the rest of the word again on the next
                // line. Without a break the word is split right here.
                if (atLastBreak) {
                    line = *atLastBreak;
                    next = afterLastBreak;
                }
                break;
            }
            pen += character.Advance;
            ++next;
            if (!IsSpace(character)) {
                // The line ends at its last visible character, so trailing spaces do not count
                // towards its width. An icon counts as scale 1 and does not make the line higher.
                line = {line.First, next, pen, std::max(line.Scale, character.CodePoint == 0 ? 1 : character.Scale)};
            }
            // Leading spaces are no break, as there would be nothing before them to keep.
            if (line.End > line.First && (IsSpace(character) || character.CodePoint == '-')) {
                atLastBreak = line;
                afterLastBreak = next;
            }
        }
        extent.Size = {std::max(extent.Size.x, line.Width), extent.Size.y + line.Scale * box.LineHeight};
        _lines.push_back(line);
    }
    return extent;
}

Vector2 TextLayout::Measure(std::span<const RichCharacter> text, const TextBox& box) {
    return BreakLines(text, box, box.FontSize).Size * box.FontSize;
}

void TextLayout::Arrange(std::span<const RichCharacter> text, const TextBox& box, const Fonts& fonts) {
    // Both read `_fontSize` when called, so they follow the shrinking below.
    const auto isTooWide = [&](float width) { return width > box.Size.x / _fontSize + Tolerance; };
    const auto isTooHigh = [&](float height) { return height > box.Size.y / _fontSize + Leading; };

    _fontSize = box.FontSize;
    auto extent = BreakLines(text, box, _fontSize);
    // Each step takes off 5 percent, from 20 to 19 to 18.05, and breaks the lines anew since more
    // fits on them. It stops at the minimum, even if the text still does not fit.
    while (_fontSize > std::max(box.MinFontSize, 1.0f) &&
           (extent.SplitsWord || isTooWide(extent.Size.x) || isTooHigh(extent.Size.y))) {
        _fontSize = std::max(box.MinFontSize, _fontSize * ShrinkStep);
        extent = BreakLines(text, box, _fontSize);
    }
    // Decided before lines are dropped, so text cut short with an ellipsis still counts as
    // overflowing.
    _overflows = isTooWide(extent.Size.x) || isTooHigh(extent.Size.y);

    auto shown = _lines.size();
    // Drops lines from the end until the height fits, but keeps the first.
    while (box.Ellipsis && shown > 1 && isTooHigh(extent.Size.y)) {
        extent.Size.y -= _lines[--shown].Scale * box.LineHeight;
    }
    _lineCount = static_cast<int>(shown);

    _glyphs.clear();
    const float height = extent.Size.y * _fontSize;
    // In a box 100 high, a centred block of 40 starts at 60 * 0.5 + 40 = 70 and runs down to 30.
    float top = (box.Size.y - height) * box.Alignment.y + height;
    for (std::size_t i = 0; i < shown; ++i) {
        const auto& line = _lines[i];
        const float lineHeight = line.Scale * box.LineHeight * _fontSize;
        // The last line shown gets an ellipsis when lines after it were dropped, even if it is
        // short itself.
        const bool isCutOff = box.Ellipsis && (isTooWide(line.Width) || (i + 1 == shown && shown < _lines.size()));
        PlaceLine(text, line, box, top - lineHeight / 2, isCutOff, fonts);
        top -= lineHeight;
    }
}

// Takes the line by value because it trims it. The line must hold at least one character, if only
// a newline, for its face to be read.
void TextLayout::PlaceLine(std::span<const RichCharacter> text, Line line, const TextBox& box, float middle,
                           bool isCutOff, const Fonts& fonts) {
    const bool isBold = text[line.First].Shape.Face == Typeface::Bold;
    const auto ellipsis = fonts.Find(isBold ? Typeface::Bold : Typeface::Regular, U'…');
    if (isCutOff) {
        line.Width += fonts.Advance(ellipsis);
        // Makes room for the ellipsis from the end, and also drops spaces so that it follows a
        // visible character.
        while (line.End > line.First && (line.Width * _fontSize > box.Size.x || IsSpace(text[line.End - 1]))) {
            line.Width -= text[--line.End].Advance;
        }
    }

    Vector2 pen{(box.Size.x - line.Width * _fontSize) * box.Alignment.x,
                middle - line.Scale * _fontSize * Fonts::CapitalHeight / 2};
    for (const auto& character : text.subspan(line.First, line.End - line.First)) {
        const float size = character.Scale * _fontSize;
        if (!IsSpace(character)) {
            const bool isIcon = character.Shape.Face == Typeface::Icons;
            _glyphs.push_back(
                {character.Shape, {pen.x, isIcon ? middle - size * Fonts::IconMiddle : pen.y}, size, character.Tint});
        }
        pen.x += character.Advance * _fontSize;
    }
    if (isCutOff) {
        _glyphs.push_back({ellipsis, pen, _fontSize, std::nullopt});
    }
}

}  // namespace Korvath::Engine
