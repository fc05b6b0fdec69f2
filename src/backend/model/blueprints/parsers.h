#pragma once

#include "backend/model/blueprints/blueprint_parse_context.h"
#include "backend/model/catalog/upgradable_progression.h"
#include "platform/disposable.h"

namespace Korvath::Backend {

/// The default way to build a model: its members read their own descriptions.
template <typename T>
struct NewModel {
    T operator()(const auto&...) const { return T(); }
};

// Builds a model inside a parse of its own. The result holds the model or every error; nothing is thrown.
namespace Parsers {

template <NamedType T, typename Build>
[[nodiscard]] Validated<T> Run(BlueprintParseContextEntry parse, Build build) {
    parse.ModelType = T::TypeName;
    BlueprintParseContext::Push(std::move(parse));
    const ScopeExit pop(BlueprintParseContext::Pop);
    try {
        return BlueprintParseContext::ToModel<T>(build());
    } catch (const std::exception&) {
        return BlueprintParseContext::ToError<T>(std::string(ShortTypeName(T::TypeName)) + ".ctor",
                                                 std::current_exception());
    }
}

/// `build` takes the blueprint.
template <NamedType T, typename Build = NewModel<T>>
[[nodiscard]] Validated<T> Parse(const CatalogPtr& catalog, const ItemBlueprintPtr& blueprint, Build build = {}) {
    return Run<T>({.Catalog = catalog, .Blueprint = blueprint}, [&] { return build(blueprint); });
}

/// `build` takes the level and the two blueprints.
template <NamedType T, typename Build = NewModel<T>>
[[nodiscard]] Validated<T> ParseProgressionEntry(const CatalogPtr& catalog, int level,
                                                 const Option<ItemBlueprintPtr>& balanceBaseOpt,
                                                 const ItemBlueprintPtr& balanceForLevel, Build build = {}) {
    return Run<T>(
        {.Catalog = catalog, .Level = level, .BaseBlueprint = balanceBaseOpt, .LevelBlueprint = balanceForLevel},
        [&] { return build(level, balanceBaseOpt, balanceForLevel); });
}

}  // namespace Parsers

/// The tags that mark the blueprints of a model, which declares `static TagsAttribute Tags()`.
struct TagsAttribute {
    template <typename... More>
    TagsAttribute(std::string_view tag, const More&... more) : Tags{Tag::ValueOf(tag), Tag::ValueOf(more)...} {}

    std::vector<Tag> Tags;
};

/// Replaces the tags that a model declares.
using TagsProvider = std::function<std::vector<Tag>()>;

// Parses all that a catalog has of a model. Everything is tried, and a failure holds all the errors.
namespace CatalogExtensions {

/// Throws `OrvaneException` when there is no provider and the model declares no tags.
template <NamedType T>
[[nodiscard]] std::vector<Tag> GetTags(const TagsProvider& tagsProvider = {}) {
    if (tagsProvider) {
        return tagsProvider();
    }
    if constexpr (requires { T::Tags().Tags; }) {
        return T::Tags().Tags;
    } else {
        throw OrvaneException("Class " + std::string(ShortTypeName(T::TypeName)) +
                              " should be annotated with TagsAttribute.");
    }
}

/// An absent blueprint has no tags.
[[nodiscard]] inline bool HasAllTags(const Option<ItemBlueprintPtr>& blueprint, const std::vector<Tag>& tags) {
    return std::ranges::all_of(tags, [&](const Tag& tag) { return blueprint && blueprint->HasTag(tag); });
}

/// A model for every blueprint that has all the tags, in the catalog's order.
template <NamedType T, typename Build = NewModel<T>>
[[nodiscard]] Validated<std::vector<T>> Collect(const CatalogPtr& catalog, const TagsProvider& tagsProvider = {},
                                                Build build = {}) {
    const auto tags = GetTags<T>(tagsProvider);
    std::vector<T> models;
    ValidationErrors errors;
    for (const auto& blueprint : catalog->ItemBlueprints()) {
        if (HasAllTags(blueprint, tags)) {
            auto model = Parsers::Parse<T>(catalog, blueprint, std::ref(build));
            model.AppendErrorsTo(errors);
            if (model.IsSuccess()) {
                models.push_back(std::move(model).Value());
            }
        }
    }
    return errors.empty() ? Validate::Success(std::move(models)) : Validated<std::vector<T>>::Fail(errors);
}

template <NamedType T, typename Build = NewModel<T>>
[[nodiscard]] Validated<UpgradableProgression<T>> CreateProgression(const CatalogPtr& catalog,
                                                                    const std::string& progressionName,
                                                                    Build build = {}) {
    return UpgradableProgression<T>::CreateVerified(
        *catalog, progressionName, std::identity(),
        [&](const auto&... entry) { return Parsers::ParseProgressionEntry<T>(catalog, entry..., std::ref(build)); });
}

template <NamedType T>
using ProgressionsByName = OrderedMap<std::string, UpgradableProgression<T>>;

/// Every progression whose base has all the tags.
template <NamedType T, typename Build = NewModel<T>>
[[nodiscard]] Validated<ProgressionsByName<T>> CollectProgressions(const CatalogPtr& catalog,
                                                                   const TagsProvider& tagsProvider = {},
                                                                   Build build = {}) {
    const auto tags = GetTags<T>(tagsProvider);
    ProgressionsByName<T> progressions;
    ValidationErrors errors;
    for (const auto& source : catalog->Progressions()) {
        if (HasAllTags(source.Base, tags)) {
            const auto progression = CreateProgression<T>(catalog, source.Name, std::ref(build));
            progression.AppendErrorsTo(errors);
            if (progression.IsSuccess()) {
                progressions.Add(source.Name, progression.Value());
            }
        }
    }
    return errors.empty() ? Validate::Success(std::move(progressions)) : Validated<ProgressionsByName<T>>::Fail(errors);
}

}  // namespace CatalogExtensions
}  // namespace Korvath::Backend
