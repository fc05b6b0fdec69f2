#pragma once

#include "backend/model/catalog/catalog.h"

namespace Korvath::Backend {

/// One running parse: of a single blueprint, or of one level of a progression.
struct BlueprintParseContextEntry {
    /// The declared `TypeName` of the model.
    std::string_view ModelType{};
    CatalogPtr Catalog{};
    /// Null in a progression entry.
    ItemBlueprintPtr Blueprint{};
    int Level = 0;
    Option<ItemBlueprintPtr> BaseBlueprint{};
    /// Null outside a progression entry.
    ItemBlueprintPtr LevelBlueprint{};
    ValidationErrors Errors{};
};

// The parses of the calling thread. They nest, each with its own errors; descriptions read from the innermost.
namespace BlueprintParseContext {

void Push(BlueprintParseContextEntry parse = {});
void Pop();
/// Throws `InvalidOperationException` while no parse runs.
[[nodiscard]] const BlueprintParseContextEntry& Current();

void RegisterError(ValidationError error);
void RegisterErrors(const ValidationErrors& errors);

/// The location of errors in the structure of the catalog.
[[nodiscard]] const ErrorLocation& CatalogError();

// These end the building of the model with `OrvaneException` when the parse has no such blueprint.
const ItemBlueprintPtr& RequireBlueprint();
const ItemBlueprintPtr& RequireBaseBlueprint();
const ItemBlueprintPtr& RequireLevelBlueprint();

/// The value of a success. A failure is registered and gives the empty value, so that the parse can go on.
template <typename T>
[[nodiscard]] T Take(Validated<T> result) {
    RegisterErrors(result.Errors());
    return result.IsSuccess() ? std::move(result).Value() : T();
}

/// The model, unless an error was registered.
template <typename T>
[[nodiscard]] Validated<T> ToModel(T model) {
    return Current().Errors.empty() ? Validated<T>::Success(std::move(model)) : Validated<T>::Fail(Current().Errors);
}

/// The registered errors, or else one that describes the exception.
template <typename T>
[[nodiscard]] Validated<T> ToError(std::string_view context, const std::exception_ptr& exception) {
    return Current().Errors.empty() ? Validated<T>::Fail(context, Describe(exception))
                                    : Validated<T>::Fail(Current().Errors);
}

}  // namespace BlueprintParseContext
}  // namespace Korvath::Backend
