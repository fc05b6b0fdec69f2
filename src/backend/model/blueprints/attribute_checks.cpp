/*
 * Reads typed values out of attribute bundles and turns a missing or mistyped attribute into a
 * `ValidationError`. Two readers do most of the work: `ReadLeniently` converts through the
 * accessors of `BundleValue` and serves the int, double and time span checks, while `ReadStrictly`
 * takes the stored type or a whole number that fits, and serves the string checks and the typed
 * template. Overloads that take a blueprint pass on its attributes with the blueprint as the error
 * location. Required and defaulted int, double and string checks are built on the optional ones
 * through `Required` and `OrDefault`.
 */
#include "backend/model/blueprints/attribute_checks.h"

#include <fmt/core.h>

#include "backend/model/bundles/bundle_value_conversions.h"
#include "backend/model/catalog/catalog_data.h"

namespace Korvath::Backend::Validate {
namespace {

// Gives the type name for error texts. Three types have a fixed name; any other `T` is
// default-constructed and wrapped in a `BundleValue` to ask for its type, so a new `T` must allow
// both.
template <typename T>
std::string NameOfType() {
    if constexpr (std::same_as<T, int>) {
        return "Int32";
    } else if constexpr (std::same_as<T, std::uint8_t>) {
        return "Byte";
    } else if constexpr (std::same_as<T, std::vector<int>>) {
        return "Int32[]";
    } else {
        return std::string(ToString(BundleValue(T()).UnderlyingType()));
    }
}

// Names the two types but not the value, so a whole number too big for an int is also described as
// a mismatch of types.
std::string Mismatch(const BundlePath& path, std::string_view wantedType, const BundleValue& value) {
    return fmt::format("Attribute '{}' must be {}, but {} was found.", path.Value(), wantedType,
                       ToString(value.UnderlyingType()));
}

// `None` means that the value does not fit `T`. The caller has to tell this apart from an absent
// attribute, which never gets here.
template <typename T>
Option<T> ReadStrictly(const BundleValue& value) {
    // Bool counts as arithmetic in C++, so it is excluded by name; otherwise the number 1 would
    // read as true.
    if constexpr (std::is_arithmetic_v<T> && !std::same_as<T, bool>) {
        if (value.UnderlyingType() == BundleType::Int64) {
            const auto number = static_cast<T>(value.AsLong());
            // The cast back finds numbers that `T` cannot hold. As a byte, 200 survives, but 300
            // becomes 44, which differs from 300 and gives `None`. A floating-point `T` skips the
            // comparison, so a whole number beyond 2^53 may be rounded.
            return std::floating_point<T> || static_cast<std::int64_t>(number) == value.AsLong() ? Some(number) : None;
        }
    }
    // `std::get_if` compiles only for a type that the variant holds, so the byte is kept out and
    // is read by the branch above or not at all. Other types must match exactly: a stored double
    // does not pass as an int.
    if constexpr (!std::same_as<T, std::uint8_t>) {
        if (const auto* stored = std::get_if<T>(&value.AsObject())) {
            return *stored;
        }
    }
    return None;
}

/// Whatever keeps `convert` from giving a value makes the attribute mistyped.
template <typename T, typename Convert>
Validated<Option<T>> ReadLeniently(const Attrs& attributes, const BundlePath& path, const ErrorLocation& location,
                                   CustomMessage msg, Convert convert) {
    const auto value = attributes.GetOptional(path);
    try {
        // `convert` runs only for a present value. An absent attribute therefore succeeds with an
        // empty option, and the handler below can dereference `value`.
        return Success<Option<T>>(value.Map(convert));
    } catch (const Exception&) {
        return Validated<Option<T>>::Fail(ValidationErrors{BadType(path, NameOfType<T>(), *value, location, msg)});
    }
}

}  // namespace

// The standard text is built even when `msg` is given, because the argument of `value_or` is
// evaluated first. `location` must therefore not be null in either case.
ValidationError NotFound(const BundlePath& path, const ErrorLocation& location, CustomMessage msg) {
    return {"attr/" + path.Value(),
            msg.value_or(fmt::format("{} should has attribute '{}'.", location->ToString(), path.Value())), location};
}

// Uses the same `attr/` prefix as `NotFound`, so both faults of an attribute appear under one
// property name. Of `value`, only the type reaches the text.
ValidationError BadType(const BundlePath& path, std::string_view wantedType, const BundleValue& value,
                        const ErrorLocation& location, CustomMessage msg) {
    return {"attr/" + path.Value(), msg.value_or(Mismatch(path, wantedType, value)), location};
}

Validated<int> ShouldHasIntAttr(const ItemBlueprintPtr& blueprint, const BundlePath& path, CustomMessage msg) {
    return ShouldHasIntAttr(blueprint->Attributes, path, blueprint, msg);
}

Validated<int> ShouldHasIntAttr(const Attrs& attributes, const BundlePath& path, const ErrorLocation& location,
                                CustomMessage msg) {
    // A mistyped attribute keeps its own error: the lambda is called only when the optional check
    // succeeded with nothing.
    return Required(ShouldHasOptIntAttr(attributes, path, location, msg),
                    [&] { return NotFound(path, location, msg); });
}

Validated<int> ShouldHasIntAttr(const ItemBlueprintPtr& blueprint, const BundlePath& path, int defaultValue,
                                CustomMessage msg) {
    return ShouldHasIntAttr(blueprint->Attributes, path, defaultValue, blueprint, msg);
}

Validated<int> ShouldHasIntAttr(const Attrs& attributes, const BundlePath& path, int defaultValue,
                                const ErrorLocation& location, CustomMessage msg) {
    // The default replaces an absent attribute, not a mistyped one. With a default of 5, a missing
    // attribute gives 5, while a value that `AsInt` refuses with an `Exception` still fails.
    return OrDefault(ShouldHasOptIntAttr(attributes, path, location, msg), defaultValue);
}

Validated<Option<int>> ShouldHasOptIntAttr(const ItemBlueprintPtr& blueprint, const BundlePath& path,
                                           CustomMessage msg) {
    return ShouldHasOptIntAttr(blueprint->Attributes, path, blueprint, msg);
}

// The other int checks end up here, so a change to this conversion reaches them all,
// `IntAttribute` included.
Validated<Option<int>> ShouldHasOptIntAttr(const Attrs& attributes, const BundlePath& path,
                                           const ErrorLocation& location, CustomMessage msg) {
    return ReadLeniently<int>(attributes, path, location, msg, &BundleValue::AsInt);
}

Validated<double> ShouldHasDoubleAttr(const ItemBlueprintPtr& blueprint, const BundlePath& path, CustomMessage msg) {
    return ShouldHasDoubleAttr(blueprint->Attributes, path, blueprint, msg);
}

Validated<double> ShouldHasDoubleAttr(const Attrs& attributes, const BundlePath& path, const ErrorLocation& location,
                                      CustomMessage msg) {
    return Required(ShouldHasOptDoubleAttr(attributes, path, location, msg),
                    [&] { return NotFound(path, location, msg); });
}

Validated<Option<double>> ShouldHasOptDoubleAttr(const ItemBlueprintPtr& blueprint, const BundlePath& path,
                                                 CustomMessage msg) {
    return ShouldHasOptDoubleAttr(blueprint->Attributes, path, blueprint, msg);
}

// Accepts whatever `AsDouble` converts, unlike the strict template for `double`, which takes a
// stored double or a whole number.
Validated<Option<double>> ShouldHasOptDoubleAttr(const Attrs& attributes, const BundlePath& path,
                                                 const ErrorLocation& location, CustomMessage msg) {
    return ReadLeniently<double>(attributes, path, location, msg, &BundleValue::AsDouble);
}

Validated<double> ShouldHasPositiveDoubleAttr(const ItemBlueprintPtr& blueprint, const BundlePath& path,
                                              CustomMessage msg) {
    return And(
        ShouldHasDoubleAttr(blueprint, path, msg), [](double value) { return value > 0; }, path.Value(),
        fmt::format("'{}' should be positive value (>= 0)", path.Value()), blueprint);
}

Validated<Option<TimeSpan>> ShouldHasOptTimeSpanAttr(const Attrs& attributes, const BundlePath& path,
                                                     const ErrorLocation& location, CustomMessage msg) {
    // A text that the conversion rejects with an `Exception` is reported as a wrong type, like a
    // value of an unrelated type.
    return ReadLeniently<TimeSpan>(attributes, path, location, msg, [](const BundleValue& value) {
        return BundleValueConversions::AsTimeSpanWithConversion(value);
    });
}

Validated<bool> ShouldHasBoolAttr(const ItemBlueprintPtr& blueprint, const BundlePath& property, bool defaultValue) {
    return ShouldHasBoolAttr(blueprint->Attributes, property, blueprint, defaultValue);
}

// The result does not show whether the attribute was there, since the default takes its place. A
// caller that requires the attribute must look for it first, as `BoolAttribute::Check` does.
Validated<bool> ShouldHasBoolAttr(const Attrs& attributes, const BundlePath& property, const ErrorLocation& location,
                                  bool defaultValue) {
    // The default becomes a `BundleValue` of its own, so an absent attribute leaves through the
    // Boolean branch below.
    const auto value = attributes.GetOptional(property).GetOrElse(defaultValue);
    if (value.UnderlyingType() == BundleType::Boolean) {
        return Success(value.AsBool());
    }
    // Lowering the case first lets "YES" match below and hands the converter a lowercase word.
    const auto word = Text::ToLower(value.AsString());
    if (word == "yes" || word == "no") {
        return Success(word == "yes");
    }
    // The converter gives an option; wrapped in `Success`, an empty one makes `Required` build the
    // error. "Y" arrives as "y" and gives true, while "maybe" gives nothing and fails.
    return Required(Success(BundleValueConversions::TryConvertStringToBool(word)), [&] {
        return ValidationError(
            property.Value(),
            fmt::format("Property '{}' can assign only one of: 'y', 'yes', 'true', 'n', 'no', 'false'.",
                        property.Value()),
            location);
    });
}

// Strict, so a number is not turned into text. A missing and a mistyped attribute are both
// reported under the bare path, without `attr/`.
Validated<std::string> ShouldHasStringAttr(const ItemBlueprintPtr& blueprint, const BundlePath& path,
                                           CustomMessage msg) {
    return ShouldHasAttrWithType<std::string>(blueprint, path, msg);
}

// Here a missing attribute is reported under `attr/` plus the path and a mistyped one under the
// bare path, which matters to code that selects errors by property.
Validated<std::string> ShouldHasStringAttr(const Attrs& attributes, const BundlePath& path,
                                           const ErrorLocation& location, CustomMessage msg) {
    return ShouldHasAttrWithType<std::string>(attributes, path, location, msg);
}

Validated<std::string> ShouldHasStringAttr(const Attrs& attributes, const BundlePath& path, std::string defaultValue,
                                           const ErrorLocation& location, CustomMessage msg) {
    // `T` is deduced from the default, which therefore has to be a `std::string` and not a
    // literal.
    return ShouldHasAttrWithType(attributes, path, std::move(defaultValue), location, msg);
}

Validated<Option<std::string>> ShouldHasOptStringAttr(const ItemBlueprintPtr& blueprint, const BundlePath& path,
                                                      CustomMessage msg) {
    return ShouldHasOptAttrWithType<std::string>(blueprint, path, msg);
}

Validated<Option<std::string>> ShouldHasOptStringAttr(const Attrs& attributes, const BundlePath& path,
                                                      const ErrorLocation& location, CustomMessage msg) {
    return ShouldHasOptAttrWithType<std::string>(attributes, path, location, msg);
}

// Applies three rules in order: the attribute is a string, the text is not blank, and the catalog
// has the id. A text of spaces fails as blank and is not looked up.
Validated<LootBoxId> ShouldHasLootBoxId(const ItemBlueprintPtr& blueprint, const CatalogData& catalog,
                                        std::string_view property) {
    const auto text = And(ShouldHasStringAttr(blueprint, property), std::not_fn(Text::IsBlank), property,
                          "Loot box ID can't be null or whitespace.", blueprint);
    auto id = Map(text, LootBoxId::ValueOf);
    // `Value()` is asked for only after a success; an earlier failure goes out unchanged.
    if (id.IsSuccess() && !catalog.FindLootBox(id.Value())) {
        return Validated<LootBoxId>::Fail(property, "Loot box with ID '" + id.Value().ToString() + "' not found.",
                                          blueprint);
    }
    return id;
}

Validated<ItemBlueprintPtr> ShouldHasTag(const ItemBlueprintPtr& blueprint, const Tag& tag, CustomMessage msg) {
    if (blueprint->HasTag(tag)) {
        return Success(blueprint);
    }
    // The property of the error is the fixed word "tag"; which tag was wanted appears only in the
    // standard text, so a custom `msg` has to name it itself.
    const auto standard =
        fmt::format("Blueprint with id '{}' should be marked with '{}' tag.", blueprint->Id.Value(), tag.Value());
    return Validated<ItemBlueprintPtr>::Fail("tag", msg.value_or(standard), blueprint);
}

// Separates three outcomes: an absent attribute is an empty option on the right, a readable one is
// its value on the right, and a present but unreadable one is a text on the left.
template <typename T>
Either<std::string, Option<T>> ShouldHasOptAttrWithType(const Attrs& attributes, const BundlePath& path) {
    using Result = Either<std::string, Option<T>>;
    const auto value = attributes.GetOptional(path);
    const auto read = value ? ReadStrictly<T>(*value) : None;
    // `read` is empty both for an absent and for an unreadable attribute, so `value` has to be
    // tested as well.
    return value && !read ? Result::Left(Mismatch(path, NameOfType<T>(), *value)) : Result::Right(read);
}

// The template is only declared in the header, so other translation units can link just the types
// instantiated below. A new `T` needs a line here and must also suit `NameOfType` and
// `ReadStrictly`.
#define KORVATH_STRICT_CHECK(T) \
    template Either<std::string, Option<T>> ShouldHasOptAttrWithType<T>(const Attrs&, const BundlePath&)

// Succeeds only for whole numbers from 0 to 255.
KORVATH_STRICT_CHECK(std::uint8_t);
KORVATH_STRICT_CHECK(int);
KORVATH_STRICT_CHECK(std::int64_t);
KORVATH_STRICT_CHECK(double);
KORVATH_STRICT_CHECK(bool);
KORVATH_STRICT_CHECK(std::string);
KORVATH_STRICT_CHECK(TimeSpan);
KORVATH_STRICT_CHECK(DateTimeOffset);
KORVATH_STRICT_CHECK(Bytes);
KORVATH_STRICT_CHECK(std::vector<int>);
KORVATH_STRICT_CHECK(std::vector<std::int64_t>);
// Elements of lists are not converted: a list stored with another element type fails, although a
// single whole number passes as a double.
KORVATH_STRICT_CHECK(std::vector<double>);
KORVATH_STRICT_CHECK(std::vector<bool>);
KORVATH_STRICT_CHECK(std::vector<std::string>);
KORVATH_STRICT_CHECK(std::vector<TimeSpan>);

}  // namespace Korvath::Backend::Validate
