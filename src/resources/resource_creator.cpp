#include "resources/resource_creator.h"

#include <nlohmann/json.hpp>

#include "platform/errors.h"
#include "platform/text.h"

namespace Korvath::Resources {
namespace {

using namespace std::string_view_literals;

struct WideEncoding {
    std::string_view Mark;
    bool IsBigEndian;
};

/// A mark is one code unit long. The longer ones come first, since one of them begins like a shorter one.
constexpr WideEncoding WideEncodings[] = {
    {"\xFF\xFE\0\0"sv, false}, {"\0\0\xFE\xFF"sv, true}, {"\xFF\xFE", false}, {"\xFE\xFF", true}};

constexpr int MaxDepth = 64;

/// A unit that is no character or a surrogate without its partner reads as one replacement character, as a bad
/// sequence of UTF-8 does.
std::string ToUtf8(ByteView bytes, const WideEncoding& encoding) {
    const auto width = encoding.Mark.size();
    std::string text;
    char32_t highSurrogate = 0;
    const auto endPending = [&] {
        if (std::exchange(highSurrogate, 0) != 0) {
            Text::AppendCodePoint(text, Text::ReplacementCharacter);
        }
    };
    for (auto at = width; at + width <= bytes.size(); at += width) {
        char32_t unit = 0;
        for (std::size_t i = 0; i < width; ++i) {
            unit = unit << 8 | bytes[at + (encoding.IsBigEndian ? i : width - 1 - i)];
        }
        if (unit >= 0xD800 && unit < 0xDC00) {
            endPending();
            highSurrogate = unit;
        } else if (unit >= 0xDC00 && unit < 0xE000 && highSurrogate != 0) {
            Text::AppendCodePoint(text, 0x10000 + ((std::exchange(highSurrogate, 0) - 0xD800) << 10) + (unit - 0xDC00));
        } else {
            endPending();
            const bool isCharacter = unit < 0xD800 || (unit >= 0xE000 && unit <= 0x10FFFF);
            Text::AppendCodePoint(text, isCharacter ? unit : Text::ReplacementCharacter);
        }
    }
    endPending();
    return text;
}

}  // namespace

std::shared_ptr<const nlohmann::ordered_json> Detail::ParseJson(ByteView bytes) {
    using Json = nlohmann::ordered_json;
    const auto* wide =
        std::ranges::find_if(WideEncodings, [&](auto known) { return AsText(bytes).starts_with(known.Mark); });
    const auto limitDepth = [](int depth, Json::parse_event_t, Json&) {
        return depth <= MaxDepth ? true : throw FormatException("The document is nested too deeply.");
    };
    auto json = Json::parse(wide == std::end(WideEncodings) ? Text::ToValidUtf8(AsText(bytes)) : ToUtf8(bytes, *wide),
                            limitDepth);
    return json.is_null() ? nullptr : std::make_shared<const Json>(std::move(json));
}

}  // namespace Korvath::Resources
