#include "backend/model/blueprints/blueprint_parse_context.h"

#include <deque>

#include <fmt/core.h>

#include "platform/immortal.h"

namespace Korvath::Backend::BlueprintParseContext {
namespace {

// A deque, so that an outer parse stays in place while inner ones come and go.
thread_local std::deque<BlueprintParseContextEntry> parses;

BlueprintParseContextEntry& Innermost() {
    Ensure::That(!parses.empty(), "No blueprint is being parsed on this thread.");
    return parses.back();
}

[[noreturn]] void Abort(const ValidationError& error) {
    RegisterError(error);
    throw OrvaneException(error.ErrorMessage());
}

}  // namespace

void Push(BlueprintParseContextEntry parse) {
    parses.push_back(std::move(parse));
}

void Pop() {
    Innermost();
    parses.pop_back();
}

const BlueprintParseContextEntry& Current() {
    return Innermost();
}

void RegisterError(ValidationError error) {
    Innermost().Errors.push_back(std::move(error));
}

void RegisterErrors(const ValidationErrors& errors) {
    std::ranges::for_each(errors, RegisterError);
}

const ErrorLocation& CatalogError() {
    static const Immortal<ErrorLocation> location(std::make_shared<CustomErrorLocation>("catalog"));
    return *location;
}

const ItemBlueprintPtr& RequireBlueprint() {
    const auto& parse = Current();
    if (!parse.Blueprint) {
        const auto name = ShortTypeName(parse.ModelType);
        const auto lastDot = parse.ModelType.rfind('.');
        const std::string space(parse.ModelType.substr(0, lastDot == std::string_view::npos ? 0 : lastDot));
        Abort({name, fmt::format("Can't parse '{}' blueprint because it run in progression parsing context.", name),
               std::make_shared<CustomErrorLocation>(space)});
    }
    return parse.Blueprint;
}

const ItemBlueprintPtr& RequireBaseBlueprint() {
    const auto& level = RequireLevelBlueprint();
    if (!Current().BaseBlueprint) {
        Abort({"Base Balance Entry",
               fmt::format("Can't find '{}' base balance entry for level entry with id '{}'",
                           ShortTypeName(Current().ModelType), level->Id.Value()),
               CatalogError()});
    }
    return *Current().BaseBlueprint;
}

const ItemBlueprintPtr& RequireLevelBlueprint() {
    if (!Current().LevelBlueprint) {
        throw OrvaneException("Base blueprint selection strategy available only for progression entry.");
    }
    return Current().LevelBlueprint;
}

}  // namespace Korvath::Backend::BlueprintParseContext
