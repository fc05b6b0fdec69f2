#pragma once

#include <compare>
#include <concepts>
#include <functional>
#include <string>
#include <string_view>

#include "backend/common/log.h"

namespace Korvath::Backend {

enum class LetterCase { Lower, Keep };

namespace Detail {
[[nodiscard]] std::string IdText(std::string_view text, LetterCase letterCase, std::string_view argName);
}

/// The base of text identifiers, which are plain values and never blank. Ids of different types do not compare. A kind
/// that declares a `LogKey` is loggable.
template <typename TId>
class StringId {
public:
    /// Lower-cases the text; a blank one throws `ArgumentException`.
    explicit StringId(std::string_view id) : StringId(id, LetterCase::Lower) {}

    [[nodiscard]] static TId ValueOf(std::string_view id) { return TId(id); }

    [[nodiscard]] const std::string& Value() const { return _value; }
    [[nodiscard]] const std::string& ToString() const { return _value; }

    [[nodiscard]] LogPair ToLogPair() const
        requires requires { TId::LogKey; }
    {
        return {std::string(TId::LogKey), _value};
    }

    auto operator<=>(const StringId&) const = default;

protected:
    StringId(std::string_view id, LetterCase letterCase, std::string_view argName = "id")
        : _value(Detail::IdText(id, letterCase, argName)) {}

private:
    std::string _value;
};

}  // namespace Korvath::Backend

template <typename TId>
    requires std::derived_from<TId, Korvath::Backend::StringId<TId>>
struct std::hash<TId> {
    std::size_t operator()(const TId& id) const { return std::hash<std::string>()(id.Value()); }
};
