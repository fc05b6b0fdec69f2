#pragma once

#include <optional>

#include "backend/model/catalog/catalog.h"
#include "platform/stable_sort.h"

namespace Korvath::GameModel {

/// Every blueprint of one kind, or all their errors.
template <typename T>
using Collected = Backend::Validated<std::vector<T>>;

/// Tags of stackable items, made once.
namespace StackableTags {
/// Robot shards.
inline const Backend::Tag Shard = Backend::Tag::ValueOf("shard");
}  // namespace StackableTags

// Comma-separated lists. White space is dropped and empty pieces are kept; an empty or absent text gives no list. A
// piece that is no number throws `FormatException`.
namespace BlueprintUtils {
[[nodiscard]] std::optional<std::vector<std::string>> ToStringArray(std::string_view text);
[[nodiscard]] std::optional<std::vector<int>> ToIntArray(std::string_view text);
[[nodiscard]] std::optional<std::vector<float>> ToFloatArray(std::string_view text);
[[nodiscard]] std::optional<std::vector<std::string>> SplitStrings(const Backend::ItemBlueprint& blueprint,
                                                                   const Backend::BundlePath& key);
[[nodiscard]] std::optional<std::vector<int>> SplitInts(const Backend::ItemBlueprint& blueprint,
                                                        const Backend::BundlePath& key);
[[nodiscard]] std::string RemoveWhiteSpace(std::string_view text);
}  // namespace BlueprintUtils

namespace RoundUtils {
/// The nearest multiple of `factor`, halves to the even one. What does not fit throws `OverflowException`.
[[nodiscard]] int Round(double value, int factor);
}  // namespace RoundUtils

namespace ValidationUtils {

[[noreturn]] void ThrowReport(const Backend::ValidationErrors& errors, std::string_view subject);

/// The value, or `InvalidOperationException` with a line for each error.
template <typename T>
[[nodiscard]] T Strip(Backend::Validated<T> result, std::string_view subject = ShortTypeName(T::TypeName)) {
    if (result.IsFail()) {
        ThrowReport(result.Errors(), subject);
    }
    return std::move(result).Value();
}

/// All the values, or all the errors.
template <typename T>
[[nodiscard]] Collected<T> FlatMap(std::vector<Backend::Validated<T>> results) {
    Backend::ValidationErrors errors;
    std::vector<T> values;
    for (auto& result : results) {
        result.AppendErrorsTo(errors);
        if (result.IsSuccess()) {
            values.push_back(std::move(result).Value());
        }
    }
    return errors.empty() ? Collected<T>::Success(std::move(values)) : Collected<T>::Fail(errors);
}

[[nodiscard]] Backend::Validated<int> Positive(int value, std::string_view path,
                                               const Backend::ErrorLocation& location);
[[nodiscard]] Backend::Validated<TimeSpan> ShouldHasTimeSpanAttr(const Backend::IReadonlyBundle& attributes,
                                                                 const Backend::BundlePath& path,
                                                                 const Backend::ErrorLocation& location,
                                                                 std::string_view message = {});
/// An absent limit is 0, and a negative one is no limit.
[[nodiscard]] Backend::Validated<Backend::Option<int>> ShouldHasViewLimit(const Backend::ItemBlueprintPtr& blueprint,
                                                                          std::string_view property);

}  // namespace ValidationUtils

/// Runs `create` on every blueprint with the tag, in the catalog's order. What it throws is that blueprint's error.
template <typename Create>
[[nodiscard]] auto CollectByTag(const Backend::ICatalog& catalog, const Backend::Tag& tag, Create create) {
    using Result = std::invoke_result_t<Create, const Backend::ItemBlueprintPtr&>;
    std::vector<Result> results;
    for (const auto& blueprint : catalog.FindItemBlueprints(tag)) {
        try {
            results.push_back(create(blueprint));
        } catch (const std::exception& error) {
            results.push_back(Result::Fail("blueprint", error.what(), blueprint));
        }
    }
    return ValidationUtils::FlatMap(std::move(results));
}

/// Blueprints with equal keys keep their order.
template <typename T, typename Key>
[[nodiscard]] Collected<T> SortedBy(Collected<T> collected, Key T::* key) {
    if (collected.IsFail()) {
        return collected;
    }
    auto blueprints = std::move(collected).Value();
    StableSort(blueprints, [&](const T& left, const T& right) { return left.*key < right.*key; });
    return Collected<T>::Success(std::move(blueprints));
}

// Builds one value from many validated ones, going on after a failure so that all errors are reported together.
namespace Protected {

struct Protector {
    Backend::ValidationErrors Errors;

    /// A failure is noted and gives the empty value.
    template <typename T>
    [[nodiscard]] T Strip(Backend::Validated<T> result) {
        result.AppendErrorsTo(Errors);
        return result.IsSuccess() ? std::move(result).Value() : T();
    }
};

/// What the builder throws is an error only when it has gathered no other.
template <typename Builder, NamedType T = std::invoke_result_t<Builder, Protector&>>
[[nodiscard]] Backend::Validated<T> Result(Builder builder) {
    Protector protector;
    try {
        if (auto value = builder(protector); protector.Errors.empty()) {
            return Backend::Validated<T>::Success(std::move(value));
        }
    } catch (const std::exception&) {
        if (protector.Errors.empty()) {
            protector.Errors.emplace_back(std::string(ShortTypeName(T::TypeName)) + ".ctor",
                                          Describe(std::current_exception()));
        }
    }
    return Backend::Validated<T>::Fail(protector.Errors);
}

}  // namespace Protected

}  // namespace Korvath::GameModel
