/*
 * Parses, rounds and checks the raw attribute values from which the typed catalog records are
 * made. List attributes are stripped of white space, split at commas and parsed piece by piece.
 * The validation helpers return failures as values, so that callers can gather several before
 * `ThrowReport` turns them into one exception.
 */
#include "game_model/catalog/blueprint_utils.h"

#include <limits>

#include <fmt/core.h>

#include "backend/model/blueprints/attribute_checks.h"
#include "backend/model/bundles/bundle_value_conversions.h"

namespace Korvath::GameModel {

using namespace Backend;

namespace {

// Emptiness is tested before white space is dropped. For strings, "a, b,,c" gives "a", "b", "" and
// "c"; for numbers, the empty third piece reaches `parse` and throws.
template <typename T>
std::optional<std::vector<T>> ToArray(std::string_view text, T (*parse)(std::string_view)) {
    if (text.empty()) {
        return std::nullopt;
    }
    std::vector<T> values;
    for (const auto& piece : Text::Split(BlueprintUtils::RemoveWhiteSpace(text), ',')) {
        values.push_back(parse(piece));
    }
    return values;
}

}  // namespace

std::string BlueprintUtils::RemoveWhiteSpace(std::string_view text) {
    std::string kept;
    while (!text.empty()) {
        // `TakeCodePoint` shortens `text` from the front, so the difference in size is the byte
        // length of one letter: 5 bytes before and 3 after mean a letter of 2 bytes, which is kept
        // or dropped whole.
        const auto before = text;
        Text::TakeCodePoint(text);
        if (const auto letter = before.substr(0, before.size() - text.size()); !Text::IsBlank(letter)) {
            kept += letter;
        }
    }
    return kept;
}

std::optional<std::vector<std::string>> BlueprintUtils::ToStringArray(std::string_view text) {
    // The element type is named here because it can't be deduced from a lambda, as it is from the
    // number parsers below.
    return ToArray<std::string>(text, [](std::string_view piece) { return std::string(piece); });
}

std::optional<std::vector<int>> BlueprintUtils::ToIntArray(std::string_view text) {
    return ToArray(text, Numbers::ParseInt);
}

std::optional<std::vector<float>> BlueprintUtils::ToFloatArray(std::string_view text) {
    return ToArray(text, Numbers::ParseFloat);
}

std::optional<std::vector<std::string>> BlueprintUtils::SplitStrings(const ItemBlueprint& blueprint,
                                                                     const BundlePath& key) {
    return ToStringArray(blueprint.Attributes.GetString(key, ""));
}

std::optional<std::vector<int>> BlueprintUtils::SplitInts(const ItemBlueprint& blueprint, const BundlePath& key) {
    return ToIntArray(blueprint.Attributes.GetString(key, ""));
}

int RoundUtils::Round(double value, int factor) {
    // With a factor of 5, 12.5 becomes 2.5, then 2, then 10, while 17.5 becomes 3.5, then 4, then
    // 20.
    const double rounded = Numbers::RoundHalfToEven(value / factor) * factor;
    // Written as a negated range test so that NaN, which fails both comparisons, throws as well
    // instead of reaching the cast.
    if (!(rounded >= std::numeric_limits<int>::min() && rounded <= std::numeric_limits<int>::max())) {
        throw OverflowException("The value " + Numbers::ToText(value) + " does not round to a 32-bit integer.");
    }
    return static_cast<int>(rounded);
}

void ValidationUtils::ThrowReport(const ValidationErrors& errors, std::string_view subject) {
    auto report = fmt::format("Can't get {} value:\n", subject);
    for (const auto& error : errors) {
        report +=
            fmt::format("- {}: {} ({})\n", error.PropertyName(), error.ErrorMessage(), error.Location()->ToString());
    }
    throw InvalidOperationException(report);
}

Validated<int> ValidationUtils::Positive(int value, std::string_view path, const ErrorLocation& location) {
    return value > 0 ? Validate::Success(value) : Validated<int>::Fail(path, "Should greater then 0.", location);
}

Validated<TimeSpan> ValidationUtils::ShouldHasTimeSpanAttr(const IReadonlyBundle& attributes, const BundlePath& path,
                                                           const ErrorLocation& location, std::string_view) {
    const auto value = attributes.GetOptional(path);
    if (!value) {
        return Validated<TimeSpan>::Fail(path.Value(), "Attribute not found", location);
    }
    // A failed conversion becomes a failure like the absent attribute above, so it can be reported
    // beside other errors instead of ending the run.
    try {
        return Validate::Success(BundleValueConversions::AsTimeSpanWithConversion(*value));
    } catch (const Exception&) {
        return Validated<TimeSpan>::Fail(path.Value(), "Value is not a time span.", location);
    }
}

Validated<Option<int>> ValidationUtils::ShouldHasViewLimit(const ItemBlueprintPtr& blueprint,
                                                           std::string_view property) {
    return Validate::Map(Validate::ShouldHasOptIntAttr(blueprint, property), [](const Option<int>& stated) {
        // A stated 0 and an absent attribute both end as `Some(0)`; -1 ends as `None`.
        const int limit = stated.GetOrElse(0);
        return limit < 0 ? None : Some(limit);
    });
}

}  // namespace Korvath::GameModel
