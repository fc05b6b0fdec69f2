/*
 * Turns tagged text into a flat list of characters with their glyph, scale, advance and tint.
 * `Read` cuts the text into tags and runs; tags change the parser's open colours, sizes and bold
 * depth, and `Add` applies that state to whatever is appended next. Layout can then work on the
 * list without knowing about tags.
 */
#include "engine/ui/text/rich_text.h"

#include "platform/numbers.h"
#include "platform/text.h"

namespace Korvath::Engine {
namespace {

constexpr float IconScale = 1.1f;

class Parser {
public:
    Parser(const RichTextOptions& options, const Fonts& fonts, std::vector<RichCharacter>& characters)
        : _options(options), _fonts(fonts), _characters(characters) {}

    void Read(std::string_view text) {
        while (!text.empty()) {
            const auto end = _options.ReadTags && text.front() == '<' ? text.find('>') : text.npos;
            if (end != text.npos && ReadTag(text.substr(1, end - 1))) {
                text.remove_prefix(end + 1);
                continue;
            }
            // The search starts at 1 so that a "<" that opened no valid tag is taken as text and
            // the loop moves on: "a <3 b" is read as "a " and "<3 b". Capitals are applied here,
            // after the tags, so that names inside valid tags keep their case.
            const auto run = text.substr(0, text.find('<', 1));
            text.remove_prefix(run.size());
            AddText(_options.Capitals ? std::string_view(Text::ToUpper(run)) : run);
        }
    }

private:
    bool ReadTag(std::string_view tag) {
        const auto equals = tag.find('=');
        const auto name = tag.substr(0, equals);
        const auto value = equals == tag.npos ? std::string_view() : tag.substr(equals + 1);
        if (tag == "b" || tag == "/b") {
            // A count lets bold tags nest, and a stray closing tag cannot push it below zero.
            _boldDepth = std::max(0, _boldDepth + (tag == "b" ? 1 : -1));
        } else if (tag == "br") {
            AddText("\n");
        } else if (tag == "/color") {
            Close(_colors);
        } else if (tag == "/size") {
            Close(_scales);
        } else if (const auto color = name == "color" ? _options.FindColor(value) : std::nullopt) {
            _colors.push_back(*color);
        } else if (const auto scale = name == "size" ? ReadPercentage(value) : std::nullopt) {
            _scales.push_back(*scale);
        } else if (const auto icon = name == "icon" ? _fonts.FindIcon(std::string(value)) : std::nullopt) {
            Add(0, *icon, IconScale);
        } else {
            return false;
        }
        return true;
    }

    // Takes whole percentages from 1 to 1000; "80%" gives 0.8.
    static std::optional<float> ReadPercentage(std::string_view text) {
        const auto number = text.ends_with('%') ? Numbers::TryParseInt(text.substr(0, text.size() - 1)) : std::nullopt;
        return number && *number > 0 && *number <= 1000 ? std::optional(*number / 100.0f) : std::nullopt;
    }

    static void Close(auto& open) {
        // A closing tag without an open one has no effect, but is still removed from the text.
        if (!open.empty()) {
            open.pop_back();
        }
    }

    void AddText(std::string_view text) {
        const auto face = _options.Bold || _boldDepth > 0 ? Typeface::Bold : Typeface::Regular;
        while (!text.empty()) {
            const auto codePoint = Text::TakeCodePoint(text);
            if (codePoint != '\r') {
                // Control characters and the no-break space borrow the glyph of a space but keep
                // their code point, so layout can still break at a newline and not at a no-break
                // space.
                const bool isBlank = codePoint < ' ' || codePoint == U'\u00A0';
                Add(codePoint, _fonts.Find(face, isBlank ? ' ' : codePoint), 1);
            }
        }
    }

    void Add(char32_t codePoint, Glyph glyph, float scale) {
        // The innermost size replaces the outer ones: 50% inside 200% is 0.5, not 1.
        scale *= _scales.empty() ? 1 : _scales.back();
        if (!_characters.empty()) {
            // Kerning and tracking widen the previous character once a next one exists, so the
            // last one has no room added after it.
            _characters.back().Advance += _fonts.Kerning(_characters.back().Shape, glyph) * scale + _options.Tracking;
        }
        _characters.push_back({codePoint, glyph, scale, _fonts.Advance(glyph) * scale,
                               _colors.empty() ? std::nullopt : std::optional(_colors.back())});
    }

    const RichTextOptions& _options;
    const Fonts& _fonts;
    std::vector<RichCharacter>& _characters;
    std::vector<Color> _colors;
    std::vector<float> _scales;
    int _boldDepth = 0;
};

}  // namespace

void ParseRichText(std::string_view text, const RichTextOptions& options, const Fonts& fonts,
                   std::vector<RichCharacter>& characters) {
    characters.clear();
    Parser(options, fonts, characters).Read(text);
}

}  // namespace Korvath::Engine
