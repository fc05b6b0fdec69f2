/*
 * Looks up a static text constant in a module by type and field name, answering a fixed fallback
 * whenever a step fails.
 */
#include "backend/common/build_info.h"

#include <algorithm>

#include "backend/common/log.h"

namespace Korvath::Backend {

std::string VersionExtractor::Extract() const {
    const auto log = LogManager::Create<VersionExtractor>();
    // The reason goes only to the debug log; callers see the same `Unknown` for every failure.
    const auto unknown = [&](const std::string& reason) {
        log->Debug(reason);
        return std::string(Unknown);
    };

    // Names must match exactly, and the first match wins.
    const auto type = std::ranges::find(_assembly, _typeName, &ModuleType::Name);
    if (type == _assembly.end()) {
        return unknown("Failed to find type by name: " + _typeName);
    }
    const auto field = std::ranges::find(type->Fields, _fieldName, &ModuleField::Name);
    if (field == type->Fields.end()) {
        return unknown("Failed to find field by name: " + _fieldName);
    }
    if (!field->IsStatic) {
        return unknown("Found field is not static: " + _fieldName);
    }
    if (const auto* text = std::get_if<std::string>(&field->Value)) {
        log->Debug("Version extracted: '" + *text + "'");
        return *text;
    }
    // A number is logged but not converted: 42 gives "Field is not string: 42" and `Unknown`.
    const auto* number = std::get_if<std::int64_t>(&field->Value);
    return unknown("Field is not string: " + (number ? std::to_string(*number) : ""));
}

}  // namespace Korvath::Backend
