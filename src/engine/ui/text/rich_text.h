#pragma once

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/ui/text/fonts.h"

namespace Korvath::Engine {

/// One character of a text whose tags have been read. Lengths are shares of the label's font size.
struct RichCharacter {
    /// 0 for an icon.
    char32_t CodePoint = 0;
    Glyph Shape;
    float Scale = 1;
    float Advance = 0;
    std::optional<Color> Tint;
};

struct RichTextOptions {
    bool ReadTags = true;
    bool Bold = false;
    bool Capitals = false;
    /// Extra room after each letter, as a share of the font size.
    float Tracking = 0;
    std::function<std::optional<Color>(std::string_view)> FindColor;
};

/// Reads `<b>`, `<color=gold>`, `<size=80%>` with their closing tags, `<icon=coin>` and `<br>`. Anything else in angle
/// brackets stays text.
void ParseRichText(std::string_view text, const RichTextOptions& options, const Fonts& fonts,
                   std::vector<RichCharacter>& characters);

}  // namespace Korvath::Engine
