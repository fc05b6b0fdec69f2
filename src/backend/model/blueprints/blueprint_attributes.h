/*
 * Describes catalog attributes as small objects that turn into their values when they are assigned
 * to a field. A factory in `Attributes` makes the description, validators and a strategy may be
 * added, and the implicit conversion then picks the blueprint, reads and checks the attribute,
 * runs the validators and hands the outcome to `BlueprintParseContext`. The value type selects the
 * check: enumerations use the general template, the other kinds their specialisations. The
 * conversion depends on the parse that is current at that moment, so strategy and validators must
 * be in place before it.
 */
#pragma once

#include "backend/model/blueprints/attribute_checks.h"
#include "backend/model/blueprints/blueprint_parse_context.h"

// A model of the catalog describes the attributes it reads; inside a parse, a description converts to its value:
//
//     struct Gun {
//         static constexpr std::string_view TypeName = "Korvath.Gun";
//         int Damage = Attributes::Int("damage").Positive();
//         double Range = FromBase(Attributes::Double("range", 10));
//     };
//
// A read that fails registers its errors and gives the empty value, so one parse finds every fault of a blueprint.
namespace Korvath::Backend {

/// Which blueprint of a progression entry is read. By default, the level's where it has the attribute.
enum class BlueprintAttributeSelectionStrategy { Default, Base, Level };

// Holds what does not depend on the value type, so that the choice of a blueprint is written once
// for every kind of attribute.
class BlueprintAttributeBase {
public:
    explicit BlueprintAttributeBase(BundlePath name) : _name(std::move(name)) {}

    [[nodiscard]] const BundlePath& Name() const { return _name; }
    /// Throws `OrvaneException` when the strategy has already been changed.
    void ChangeBlueprintSelectionStrategy(BlueprintAttributeSelectionStrategy strategy);
    // Answers from the current parse, so the same description can give different blueprints in
    // different parses.
    [[nodiscard]] const ItemBlueprintPtr& GetBlueprint() const;

private:
    BundlePath _name;
    // Also records whether a choice was made: anything but `Default` refuses a further change.
    BlueprintAttributeSelectionStrategy _selectionStrategy = BlueprintAttributeSelectionStrategy::Default;
};

// Works on its own copy and returns the same type, so the caller's description stays unchanged and
// the result still converts to its value. Validators added before the call are kept.
template <std::derived_from<BlueprintAttributeBase> Description>
[[nodiscard]] Description FromBase(Description description) {
    description.ChangeBlueprintSelectionStrategy(BlueprintAttributeSelectionStrategy::Base);
    return description;
}

// With this choice a missing attribute is not looked for in the base blueprint; the default
// applies, or the check of the kind decides.
template <std::derived_from<BlueprintAttributeBase> Description>
[[nodiscard]] Description FromLevel(Description description) {
    description.ChangeBlueprintSelectionStrategy(BlueprintAttributeSelectionStrategy::Level);
    return description;
}

// One description of an attribute with value type `T`. For the optional kinds `T` is itself an
// `Option`, and their validators receive that option, empty or not.
template <typename T>
class BlueprintAttribute : public BlueprintAttributeBase {
public:
    using Validator = std::function<Validated<T>(const ItemBlueprintPtr&, const T&)>;

    /// Without a default, a plain attribute is required.
    explicit BlueprintAttribute(BundlePath name, Option<T> defaultValue = None)
        : BlueprintAttributeBase(std::move(name)), _defaultValue(std::move(defaultValue)) {}

    [[nodiscard]] const Option<T>& DefaultValue() const { return _defaultValue; }

    /// Validators run in order, each on the result of the one before, until one fails.
    BlueprintAttribute& AddValidator(Validator validator) {
        _validators.push_back(std::move(validator));
        // Refers to this object. In a chain that begins with a factory it is a temporary, so the
        // chain has to be converted or copied within the same expression.
        return *this;
    }

    // Not offered for `IntOpt` and `DoubleOpt`, whose `T` is an option; a rule for those goes
    // through `AddValidator` and has to handle the empty case.
    BlueprintAttribute& Positive()
        requires(std::same_as<T, int> || std::same_as<T, double>)
    {
        return Require([](T value) { return value > 0; }, "Value should be greater then zero");
    }

    // Differs from `Positive` at zero: 0 passes here and fails there, and -1 fails both.
    BlueprintAttribute& NonNegative()
        requires(std::same_as<T, int> || std::same_as<T, double>)
    {
        return Require([](T value) { return value >= 0; }, "Value should be zero or positive");
    }

    // A validator may replace the value as well as reject it. If the first of two turns 5 into 6,
    // the second sees 6; if the first fails, the second is not called and its fault is not
    // reported.
    [[nodiscard]] T ValidateValue(const ItemBlueprintPtr& blueprint, Validated<T> result) const {
        for (const auto& validator : _validators) {
            if (result.IsSuccess()) {
                result = validator(blueprint, result.Value());
            }
        }
        // Every outcome that was checked or validated leaves through here, which is how its errors
        // reach the current parse.
        return BlueprintParseContext::Take(std::move(result));
    }

    // Implicit, so that a description can initialise a plain field directly. A present attribute
    // always goes to `Check`, so a default never hides a mistyped value.
    operator T() const {
        const auto& blueprint = GetBlueprint();
        if (!blueprint->Attributes.GetOptional(Name())) {
            if (_defaultValue) {
                // Defaults are validated too: `Int("x", 0).Positive()` fails when the attribute is
                // absent.
                return ValidateValue(blueprint, Validate::Success(*_defaultValue));
            }
            // The Boolean check cannot report absence, so it is settled here, without running
            // validators. For the other kinds `Check` handles it: the optional ones succeed with
            // an empty option and the required ones fail.
            if constexpr (std::same_as<T, Option<bool>>) {
                return None;
            }
        }
        return ValidateValue(blueprint, Check(blueprint));
    }

private:
    // `condition` is a plain function pointer, so only lambdas without captures fit. `message` is
    // kept as a view, so its text must outlive the description, as a literal does.
    BlueprintAttribute& Require(bool (*condition)(T), std::string_view message) {
        // The name is copied into the lambda instead of being reached through `this`, because
        // descriptions are copied and moved, for example by `FromBase`, and their validators go
        // with them.
        return AddValidator([=, name = Name()](const ItemBlueprintPtr& blueprint, T value) {
            return Validate::And(Validate::Success(value), condition, name.Value(), message, blueprint);
        });
    }

    /// Specialised for every kind but the enumerations.
    [[nodiscard]] Validated<T> Check(const ItemBlueprintPtr& blueprint) const {
        return Validate::ShouldHasEnumAttr<T>(blueprint, Name());
    }

    // Empty means that no default was given, which differs from a default such as `false` or 0.
    Option<T> _defaultValue;
    std::vector<Validator> _validators;
};

using StringAttribute = BlueprintAttribute<std::string>;
using StringOptAttribute = BlueprintAttribute<Option<std::string>>;
using BoolAttribute = BlueprintAttribute<bool>;
using BoolOptAttribute = BlueprintAttribute<Option<bool>>;
using IntAttribute = BlueprintAttribute<int>;
using IntOptAttribute = BlueprintAttribute<Option<int>>;
using DoubleAttribute = BlueprintAttribute<double>;
using DoubleOptAttribute = BlueprintAttribute<Option<double>>;
// The constraint requires a `NamesOf` for `T`, which the general `Check` searches for the text of
// the attribute.
template <NamedEnum T>
using EnumAttribute = BlueprintAttribute<T>;

// These declarations must be visible before a conversion uses `Check`; otherwise the general body
// would be instantiated, and it does not compile for a type that is not a `NamedEnum`. A new kind
// needs a declaration here and a definition in the source file.
template <>
Validated<std::string> StringAttribute::Check(const ItemBlueprintPtr& blueprint) const;
template <>
Validated<Option<std::string>> StringOptAttribute::Check(const ItemBlueprintPtr& blueprint) const;
template <>
Validated<bool> BoolAttribute::Check(const ItemBlueprintPtr& blueprint) const;
template <>
Validated<Option<bool>> BoolOptAttribute::Check(const ItemBlueprintPtr& blueprint) const;
template <>
Validated<int> IntAttribute::Check(const ItemBlueprintPtr& blueprint) const;
template <>
Validated<Option<int>> IntOptAttribute::Check(const ItemBlueprintPtr& blueprint) const;
template <>
Validated<double> DoubleAttribute::Check(const ItemBlueprintPtr& blueprint) const;
template <>
Validated<Option<double>> DoubleOptAttribute::Check(const ItemBlueprintPtr& blueprint) const;

namespace Attributes {

// An empty string is a default like any other; leave the argument out to make the attribute
// required.
[[nodiscard]] inline StringAttribute String(BundlePath name, Option<std::string> defaultValue = None) {
    return StringAttribute(std::move(name), std::move(defaultValue));
}

// An absent attribute gives `None`, but a present one that is not a string is still an error.
[[nodiscard]] inline StringOptAttribute StringOpt(BundlePath name) {
    return StringOptAttribute(std::move(name));
}

// `Bool("x", false)` accepts a missing attribute as false, while `Bool("x")` reports it.
[[nodiscard]] inline BoolAttribute Bool(BundlePath name, Option<bool> defaultValue = None) {
    return BoolAttribute(std::move(name), defaultValue);
}

// Keeps three states apart: true, false and not given.
[[nodiscard]] inline BoolOptAttribute BoolOpt(BundlePath name) {
    return BoolOptAttribute(std::move(name));
}

[[nodiscard]] inline IntAttribute Int(BundlePath name, Option<int> defaultValue = None) {
    return IntAttribute(std::move(name), defaultValue);
}

// Takes no default, since absence is itself a valid result.
[[nodiscard]] inline IntOptAttribute IntOpt(BundlePath name) {
    return IntOptAttribute(std::move(name));
}

[[nodiscard]] inline DoubleAttribute Double(BundlePath name, Option<double> defaultValue = None) {
    return DoubleAttribute(std::move(name), defaultValue);
}

[[nodiscard]] inline DoubleOptAttribute DoubleOpt(BundlePath name) {
    return DoubleOptAttribute(std::move(name));
}

// No argument deduces `T`, so it has to be written out, as in `Enum<Rarity>("rarity",
// Rarity::Common)`.
template <NamedEnum T>
[[nodiscard]] EnumAttribute<T> Enum(BundlePath name, Option<std::type_identity_t<T>> defaultValue = None) {
    return EnumAttribute<T>(std::move(name), defaultValue);
}

}  // namespace Attributes
}  // namespace Korvath::Backend
