#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include <nlohmann/json_fwd.hpp>

namespace Korvath::Engine {

/// Marks an included object with the file that it came from, for error messages.
inline constexpr const char* SourceKey = "@source";

/// Turns the short form in which data is written into plain JSON: includes, parameters, theme values, styles,
/// conditions and repeats; see docs/scenes.md.
class DocumentExpander {
public:
    /// Gives the text of the JSON file at an address, or nothing.
    using Source = std::function<std::optional<std::string>(std::string_view address)>;

    explicit DocumentExpander(Source source);
    ~DocumentExpander();

    /// Null when there is no such file. Throws `AuthoringException`.
    [[nodiscard]] std::shared_ptr<const nlohmann::ordered_json> Load(std::string_view address);
    /// The same for a text that is not among the files.
    [[nodiscard]] std::shared_ptr<const nlohmann::ordered_json> Expand(std::string_view text, std::string_view name);

private:
    class Expansion;

    [[nodiscard]] const nlohmann::ordered_json* Parsed(std::string_view address);

    Source _source;
    std::unordered_map<std::string, std::unique_ptr<const nlohmann::ordered_json>> _parsed;
};

}  // namespace Korvath::Engine
