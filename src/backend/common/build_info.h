#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace Korvath::Backend {

/// Which build is running.
struct BuildInfo {
    std::string CodeVersion;
    std::string CommitHash;
    std::string Branch;
    std::string BuildId;

    bool operator==(const BuildInfo&) const = default;
};

struct ModuleField {
    std::string Name;
    std::variant<std::monostate, std::string, std::int64_t> Value;
    bool IsStatic = true;
};

struct ModuleType {
    /// Without its namespace.
    std::string Name;
    std::vector<ModuleField> Fields;
};

/// The public constants that a library offers by name, such as those its build generated.
using Module = std::vector<ModuleType>;

/// Reads one text constant of a module, so that the reader need not know what the build generated.
class VersionExtractor {
public:
    static constexpr std::string_view TypeName = "Orvane.Common.VersionExtractor";
    static constexpr std::string_view Unknown = "unknown";

    VersionExtractor(Module assembly, std::string typeName, std::string fieldName)
        : _assembly(std::move(assembly)), _typeName(std::move(typeName)), _fieldName(std::move(fieldName)) {}

    /// The text of the field, or `Unknown`.
    [[nodiscard]] std::string Extract() const;

private:
    Module _assembly;
    std::string _typeName;
    std::string _fieldName;
};

}  // namespace Korvath::Backend
