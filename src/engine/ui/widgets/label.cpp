/*
 * Shows a text by parsing it into characters, arranging these into glyphs and drawing the glyphs
 * in up to three passes. Parsing and arranging happen on demand and are cached: a change of text
 * or tag reading drops both results, a new size only the arrangement. Layout asks MeasureContent
 * for the room needed, and Draw then arranges for the size that the rectangle really got.
 */
#include "engine/ui/widgets/label.h"

#include "engine/runtime.h"
#include "engine/ui/drawing/painter.h"
#include "platform/text.h"

namespace Korvath::Engine {
namespace {

constexpr float DefaultFontSize = 28;
constexpr float DefaultShrink = 0.7f;

/// The colours of tags: written out, or named under "color" in the theme.
class TagColors {
public:
    std::optional<Color> Find(std::string_view name) {
        const auto known = _colors.find(name);
        // Failed lookups are remembered too, so an unknown name costs the parsing and the
        // exception only once.
        return known != _colors.end() ? known->second : _colors.emplace(name, LookUp(name)).first->second;
    }

private:
    static std::optional<Color> LookUp(std::string_view name) {
        // The parameter is an unsigned char because isalnum is undefined for negative values,
        // which bytes beyond ASCII may have as plain char.
        const auto isPlain = [](unsigned char c) { return std::isalnum(c) || c == '#' || c == '-' || c == '.'; };
        // The name is put between quotes in a JSON text below, where a quote or backslash would
        // change the document.
        if (!std::ranges::all_of(name, isPlain)) {
            return std::nullopt;
        }
        try {
            // "gold" becomes {"tag": "$color.gold"} and is resolved by the theme, while "#ff0000"
            // is passed on as it is.
            const auto value = (name.starts_with('#') ? "" : "$color.") + std::string(name);
            const auto document = Assets().Documents().Expand(R"({"tag": ")" + value + R"("})", name);
            Color color;
            Field(*document, name, nullptr, nullptr).Require("tag", color);
            return color;
        } catch (const AuthoringException&) {
            return std::nullopt;
        }
    }

    std::unordered_map<std::string, std::optional<Color>, Text::Hash, std::equal_to<>> _colors;
};

}  // namespace

// At first a text may shrink from 28 to 19.6 before the ellipsis sets in.
Label::Label()
    : _options{.FindColor = [](std::string_view name) { return Runtime::Current().Get<TagColors>().Find(name); }},
      _box{.FontSize = DefaultFontSize,
           .MinFontSize = DefaultFontSize * DefaultShrink,
           .Ellipsis = true,
           .Alignment = {0, 0.5f}} {}

void Label::Read(Field& data) {
    data.ReadShort("text", _text);
    Graphic::Read(data);
    data.Read("rich", _options.ReadTags);
    data.Read("bold", _options.Bold);
    data.Read("caps", _options.Capitals);
    data.Read("tracking", _options.Tracking);

    data.Read("size", _box.FontSize);
    // Negated so that NaN fails as well.
    if (!(_box.FontSize >= 1)) {
        data.Fail("the size must be at least 1");
    }
    // Follows the size just read, so a size of 40 may shrink to 28 unless "minSize" says
    // otherwise.
    _box.MinFontSize = _box.FontSize * DefaultShrink;
    data.Read("minSize", _box.MinFontSize);
    data.Read("lineHeight", _box.LineHeight);
    data.Read("wrap", _box.Wrap);
    data.Read("ellipsis", _box.Ellipsis);
    if (Alignment alignment; data.Read("align", alignment)) {
        _box.Alignment = alignment.Point;
    }

    if (data.Read("outline", _outline)) {
        _outlineWidth = 2;
    }
    data.Read("outlineWidth", _outlineWidth);
    data.Read("shadow", _shadow);
    data.Read("shadowOffset", _shadowOffset);
}

bool Label::OnMessage(std::string_view method, std::string_view argument) {
    if (method != "SetText") {
        return false;
    }
    SetText(argument);
    return true;
}

void Label::SetText(std::string_view text) {
    // Code may set the same text every frame without causing new parsing or layout.
    if (text != _text) {
        _text = text;
        NoteTextChange();
    }
}

void Label::SetRichText(bool readsTags) {
    _options.ReadTags = readsTags;
    NoteTextChange();
}

void Label::NoteTextChange() {
    // The arrangement is built from the parsed characters, so it falls with them. The rectangle is
    // invalidated too, because the room needed depends on the text.
    _isParsed = _isArranged = false;
    Transform().Invalidate();
}

std::string Label::PlainText() {
    std::string text;
    for (const auto& character : Characters()) {
        // Entries with code point 0 stand for no character and are left out.
        if (character.CodePoint != 0) {
            Korvath::Text::AppendCodePoint(text, character.CodePoint);
        }
    }
    return text;
}

const std::vector<RichCharacter>& Label::Characters() {
    if (!std::exchange(_isParsed, true)) {
        ParseRichText(_text, _options, Fonts::Current(), _characters);
    }
    return _characters;
}

const TextLayout& Label::Arranged(Vector2 size) {
    // _box.Size doubles as the record of the size last arranged for. The glyphs of an earlier call
    // are replaced here, so a span of them must not be kept across calls.
    if (!std::exchange(_isArranged, true) || size != _box.Size) {
        _box.Size = size;
        _layout.Arrange(Characters(), _box, Fonts::Current());
    }
    return _layout;
}

float Label::MeasureContent(Axis axis, float width) {
    // Measures with a copy, since changing _box.Size would upset the comparison in Arranged.
    auto box = _box;
    // The width is measured without a limit, the height for the width that was granted.
    box.Size.x = axis == Axis::Horizontal ? INFINITY : width;
    const auto size = _layout.Measure(Characters(), box);
    // An empty label keeps the height of one line, 33.6 with the defaults.
    return axis == Axis::Horizontal ? size.x : std::max(size.y, box.FontSize * box.LineHeight);
}

void Label::Draw(Painter& painter, const Brush& brush, Vector2 size) {
    const auto glyphs = Arranged(size).Glyphs();
    const auto color = GetColor();
    auto faded = brush;
    // The label's opacity goes into the brush, so that shadow, outline and tinted glyphs fade with
    // it. The last pass therefore uses an alpha of 1; at an opacity of 0.5 it would otherwise
    // count twice and give 0.25.
    faded.Tint.A *= color.A;

    // Each pass covers all glyphs before the next begins, so no shadow or outline falls on a
    // neighbouring letter. The shadow is as wide as the outlined text.
    if (_shadow) {
        for (auto glyph : glyphs) {
            glyph.Origin += _shadowOffset;
            painter.DrawGlyph(faded, glyph, *_shadow, _outlineWidth);
        }
    }
    if (_outlineWidth > 0) {
        for (const auto& glyph : glyphs) {
            painter.DrawGlyph(faded, glyph, _outline, _outlineWidth);
        }
    }
    for (const auto& glyph : glyphs) {
        // A tag's colour replaces the label's colour instead of multiplying it.
        painter.DrawGlyph(faded, glyph, glyph.Tint.value_or(Color{color.R, color.G, color.B, 1}));
    }
}

}  // namespace Korvath::Engine
