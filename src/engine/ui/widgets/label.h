#pragma once

#include "engine/ui/text/text_layout.h"
#include "engine/ui/widgets/image.h"

namespace Korvath::Engine {

/// Shows a text with the tags of `ParseRichText`. One that does not fit shrinks, and then ends in an ellipsis.
class Label final : public Graphic {
public:
    Label();

    void Read(Field& data) override;
    /// "SetText"
    bool OnMessage(std::string_view method, std::string_view argument) override;

    [[nodiscard]] const std::string& Text() const { return _text; }
    void SetText(std::string_view text);
    /// Switched off, tags show as they are written.
    void SetRichText(bool readsTags);

    /// The text without tags and icons.
    [[nodiscard]] std::string PlainText();
    /// How the text lies in the rectangle now.
    [[nodiscard]] const TextLayout& Layout() { return Arranged(Transform().Size()); }

private:
    float MeasureContent(Axis axis, float width) override;
    void Draw(Painter& painter, const Brush& brush, Vector2 size) override;

    void NoteTextChange();
    const std::vector<RichCharacter>& Characters();
    const TextLayout& Arranged(Vector2 size);

    std::string _text;
    RichTextOptions _options;
    TextBox _box;
    float _outlineWidth = 0;
    Color _outline{0, 0, 0, 1};
    std::optional<Color> _shadow;
    Vector2 _shadowOffset{0, -2};

    std::vector<RichCharacter> _characters;
    TextLayout _layout;
    bool _isParsed = false;
    bool _isArranged = false;
};

}  // namespace Korvath::Engine
