/*
 * Chooses the blueprint that an attribute description reads and supplies the check behind each
 * kind that is not an enumeration. The conversion in the header first asks `GetBlueprint` for the
 * source and then calls `Check`, unless a default or an early empty result has settled the value.
 * The checks delegate to `Validate` and keep its differences: strings are read strictly, numbers
 * by conversion.
 */
#include "backend/model/blueprints/blueprint_attributes.h"

#include <fmt/core.h>

namespace Korvath::Backend {

using Strategy = BlueprintAttributeSelectionStrategy;

void BlueprintAttributeBase::ChangeBlueprintSelectionStrategy(Strategy strategy) {
    // `Default` doubles as the mark of an unchanged strategy, so `FromLevel(FromBase(x))` throws,
    // and the message names the earlier choice, Base.
    if (_selectionStrategy != Strategy::Default) {
        throw OrvaneException(fmt::format("Blueprint selection strategy already changed from 'Default' to '{}'",
                                          _selectionStrategy == Strategy::Base ? "Base" : "Level"));
    }
    _selectionStrategy = strategy;
}

const ItemBlueprintPtr& BlueprintAttributeBase::GetBlueprint() const {
    if (_selectionStrategy == Strategy::Base) {
        return BlueprintParseContext::RequireBaseBlueprint();
    }
    const auto& parse = BlueprintParseContext::Current();
    // An explicit choice of base or level does not use this single blueprint.
    if (_selectionStrategy == Strategy::Default && parse.Blueprint) {
        return parse.Blueprint;
    }
    const auto& level = BlueprintParseContext::RequireLevelBlueprint();
    // Presence alone decides: a mistyped attribute on the level is still read there and fails,
    // without falling back to the base. If both lack it, the base is returned and becomes the
    // location of the error.
    const bool readsLevel =
        _selectionStrategy == Strategy::Level || !parse.BaseBlueprint || level->Attributes.GetOptional(_name);
    return readsLevel ? level : *parse.BaseBlueprint;
}

template <>
Validated<bool> BoolAttribute::Check(const ItemBlueprintPtr& blueprint) const {
    // `ShouldHasBoolAttr` would answer false for a missing attribute, so presence is tested first.
    // The `false` passed below is never the result of absence.
    if (blueprint->Attributes.GetOptional(Name())) {
        return Validate::ShouldHasBoolAttr(blueprint, Name(), false);
    }
    return Validated<bool>::Fail(
        Name().Value(),
        fmt::format("Blueprint with id '{}' should has attribute '{}'.", blueprint->Id.Value(), Name().Value()),
        blueprint);
}

template <>
Validated<Option<bool>> BoolOptAttribute::Check(const ItemBlueprintPtr& blueprint) const {
    // The conversion returns `None` for an absent attribute before it gets here; otherwise absence
    // would read as false.
    return Validate::Map(Validate::ShouldHasBoolAttr(blueprint, Name(), false), &Some<bool>);
}

template <>
Validated<std::string> StringAttribute::Check(const ItemBlueprintPtr& blueprint) const {
    return Validate::ShouldHasStringAttr(blueprint, Name());
}

template <>
Validated<Option<std::string>> StringOptAttribute::Check(const ItemBlueprintPtr& blueprint) const {
    return Validate::ShouldHasOptStringAttr(blueprint, Name());
}

template <>
Validated<int> IntAttribute::Check(const ItemBlueprintPtr& blueprint) const {
    // Validators see the converted number: 0.5 arrives as 0, so `Positive` rejects it.
    return Validate::ShouldHasIntAttr(blueprint, Name());
}

template <>
Validated<Option<int>> IntOptAttribute::Check(const ItemBlueprintPtr& blueprint) const {
    return Validate::ShouldHasOptIntAttr(blueprint, Name());
}

template <>
Validated<double> DoubleAttribute::Check(const ItemBlueprintPtr& blueprint) const {
    return Validate::ShouldHasDoubleAttr(blueprint, Name());
}

template <>
Validated<Option<double>> DoubleOptAttribute::Check(const ItemBlueprintPtr& blueprint) const {
    return Validate::ShouldHasOptDoubleAttr(blueprint, Name());
}

}  // namespace Korvath::Backend
