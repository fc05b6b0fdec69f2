#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace Korvath::GameModel {
struct KvtCatalog;
}

// How much JSON a command or a game's statistics may carry: about what the game's own client writes at most for that
// kind, so that what reading a body builds, and so what it costs the worker, stays near what an honest one costs.
namespace Korvath::Server {

/// What reading JSON text would build, told by walking its bytes.
struct JsonSize {
    std::size_t Bytes = 0;
    /// Values of every kind, members and nested ones included; an empty array or object counts twice.
    std::size_t Values = 0;
};

/// Walks JSON text without reading it, up to the first text longer than `maxText` bytes or the first nesting deeper
/// than `maxDepth`. Text that is no JSON is walked all the same.
struct JsonWalk {
    enum class Stop { AtEnd, AtLongText, AtDeepNesting };

    [[nodiscard]] static JsonWalk Of(std::string_view json, std::size_t maxText, int maxDepth);

    Stop StoppedBy = Stop::AtEnd;
    /// As far as the walk went.
    std::size_t Values = 0;
};

/// The bound of each kind of body that the game knows, made from the catalog that the server plays.
class JsonBounds {
public:
    /// What every kind may carry beyond the game's largest: as much as a body of a few numbers and texts.
    static constexpr JsonSize Spare{1024, 64};

    /// Texts are taken at the longest that a request may carry wherever the game's own may vary.
    explicit JsonBounds(const GameModel::KvtCatalog& catalog);

    /// Null for a name that the game does not know, whose body is never read.
    [[nodiscard]] const JsonSize* OfCommand(std::string_view typeName) const;
    /// By the statistics' short type name, as they travel.
    [[nodiscard]] const JsonSize* OfStatistics(std::string_view typeName) const;

private:
    struct Kind {
        std::string TypeName;
        JsonSize Bound;
    };

    static const JsonSize* Find(const std::vector<Kind>& kinds, std::string_view typeName);

    std::vector<Kind> _commands;
    std::vector<Kind> _statistics;
};

}  // namespace Korvath::Server
