#pragma once

#include <string>
#include <string_view>

namespace Korvath::Backend {

/// The address of a player entity: "inv", "inv/12", "inv/12/attr".
class EventPath {
public:
    static constexpr char Delimiter = '/';

    /// The empty path, parent of the top-level entities.
    [[nodiscard]] static EventPath Root() { return {}; }
    /// Trims white space, then delimiters. A blank text throws `ArgumentException`.
    explicit EventPath(std::string_view value);

    [[nodiscard]] const std::string& Value() const { return _value; }
    [[nodiscard]] const std::string& ToString() const { return _value; }

    [[nodiscard]] EventPath CombineWith(const EventPath& other) const;
    /// By whole segments. Only the root starts with the root.
    [[nodiscard]] bool StartsWith(const EventPath& other) const;

    bool operator==(const EventPath&) const = default;

private:
    EventPath() = default;

    std::string _value;
};

}  // namespace Korvath::Backend
