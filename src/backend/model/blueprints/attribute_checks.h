#pragma once

#include "backend/common/either.h"
#include "backend/model/blueprints/item_blueprint.h"
#include "platform/text.h"

namespace Korvath::Backend {

class CatalogData;

/// An enumeration that is read from text. It declares its names in its own namespace:
///
///     constexpr auto NamesOf(Rarity) {
///         return std::to_array<EnumName<Rarity>>({{"Common", Rarity::Common}, {"Epic", Rarity::Epic}});
///     }
template <typename E>
concept NamedEnum = std::is_enum_v<E> && requires { NamesOf(E()); };

template <typename E>
using EnumName = std::pair<std::string_view, E>;

// Reads attributes without throwing, so that the faults of a whole catalog can be reported together. A check reads a
// blueprint, which is then the location of its error, or a bundle with a location beside it. `msg` replaces the
// message for a missing or mistyped attribute.
namespace Validate {

using Attrs = IBundleAttributeProvider;

[[nodiscard]] ValidationError NotFound(const BundlePath& path, const ErrorLocation& location, CustomMessage msg = {});
[[nodiscard]] ValidationError BadType(const BundlePath& path, std::string_view wantedType, const BundleValue& value,
                                      const ErrorLocation& location, CustomMessage msg = {});

// Numbers convert as the accessors of `BundleValue` do, so an int check truncates a double.

Validated<int> ShouldHasIntAttr(const ItemBlueprintPtr& blueprint, const BundlePath& path, CustomMessage msg = {});
Validated<int> ShouldHasIntAttr(const Attrs& attributes, const BundlePath& path, const ErrorLocation& location,
                                CustomMessage msg = {});
Validated<int> ShouldHasIntAttr(const ItemBlueprintPtr& blueprint, const BundlePath& path, int defaultValue,
                                CustomMessage msg = {});
Validated<int> ShouldHasIntAttr(const Attrs& attributes, const BundlePath& path, int defaultValue,
                                const ErrorLocation& location, CustomMessage msg = {});
Validated<Option<int>> ShouldHasOptIntAttr(const ItemBlueprintPtr& blueprint, const BundlePath& path,
                                           CustomMessage msg = {});
Validated<Option<int>> ShouldHasOptIntAttr(const Attrs& attributes, const BundlePath& path,
                                           const ErrorLocation& location, CustomMessage msg = {});

Validated<double> ShouldHasDoubleAttr(const ItemBlueprintPtr& blueprint, const BundlePath& path,
                                      CustomMessage msg = {});
Validated<double> ShouldHasDoubleAttr(const Attrs& attributes, const BundlePath& path, const ErrorLocation& location,
                                      CustomMessage msg = {});
Validated<Option<double>> ShouldHasOptDoubleAttr(const ItemBlueprintPtr& blueprint, const BundlePath& path,
                                                 CustomMessage msg = {});
Validated<Option<double>> ShouldHasOptDoubleAttr(const Attrs& attributes, const BundlePath& path,
                                                 const ErrorLocation& location, CustomMessage msg = {});
/// Zero fails too.
Validated<double> ShouldHasPositiveDoubleAttr(const ItemBlueprintPtr& blueprint, const BundlePath& path,
                                              CustomMessage msg = {});

/// A time span, or a text such as "1d2h3m4s".
Validated<Option<TimeSpan>> ShouldHasOptTimeSpanAttr(const Attrs& attributes, const BundlePath& path,
                                                     const ErrorLocation& location, CustomMessage msg = {});

/// A Boolean, or "yes", "true", "y", "t", "no", "false", "n", "f" in any case. A value that is neither a Boolean nor a
/// text throws `OrvaneException`.
Validated<bool> ShouldHasBoolAttr(const ItemBlueprintPtr& blueprint, const BundlePath& property, bool defaultValue);
Validated<bool> ShouldHasBoolAttr(const Attrs& attributes, const BundlePath& property, const ErrorLocation& location,
                                  bool defaultValue);

Validated<std::string> ShouldHasStringAttr(const ItemBlueprintPtr& blueprint, const BundlePath& path,
                                           CustomMessage msg = {});
Validated<std::string> ShouldHasStringAttr(const Attrs& attributes, const BundlePath& path,
                                           const ErrorLocation& location, CustomMessage msg = {});
Validated<std::string> ShouldHasStringAttr(const Attrs& attributes, const BundlePath& path, std::string defaultValue,
                                           const ErrorLocation& location, CustomMessage msg = {});
Validated<Option<std::string>> ShouldHasOptStringAttr(const ItemBlueprintPtr& blueprint, const BundlePath& path,
                                                      CustomMessage msg = {});
Validated<Option<std::string>> ShouldHasOptStringAttr(const Attrs& attributes, const BundlePath& path,
                                                      const ErrorLocation& location, CustomMessage msg = {});

/// One of the names of `E`, in any case.
template <NamedEnum E>
Validated<E> ShouldHasEnumAttr(const ItemBlueprintPtr& blueprint, const BundlePath& path, CustomMessage msg = {}) {
    const auto text = ShouldHasStringAttr(blueprint, path, msg);
    if (text.IsFail()) {
        return Validated<E>::Fail(text.Errors());
    }
    for (const auto& [name, value] : NamesOf(E())) {
        if (Text::EqualsIgnoreCase(name, Text::Trim(text.Value()))) {
            return Validated<E>::Success(value);
        }
    }
    return Validated<E>::Fail("attr/" + path.Value(), "Requested value '" + text.Value() + "' was not found.",
                              blueprint);
}

/// The id of a loot box that the catalog has.
Validated<LootBoxId> ShouldHasLootBoxId(const ItemBlueprintPtr& blueprint, const CatalogData& catalog,
                                        std::string_view property);
Validated<ItemBlueprintPtr> ShouldHasTag(const ItemBlueprintPtr& blueprint, const Tag& tag, CustomMessage msg = {});

// The strict checks, for `std::uint8_t` and every type of `BundleValue::Plain`: only a whole number converts, to a
// double or to another width that holds it.

/// On the left, the text that describes a mismatch.
template <typename T>
Either<std::string, Option<T>> ShouldHasOptAttrWithType(const Attrs& attributes, const BundlePath& path);

template <typename T>
Validated<Option<T>> ShouldHasOptAttrWithType(const Attrs& attributes, const BundlePath& path,
                                              const ErrorLocation& location, CustomMessage msg = {}) {
    const auto read = ShouldHasOptAttrWithType<T>(attributes, path);
    return read.IsLeft() ? Validated<Option<T>>::Fail(path.Value(), msg.value_or(read.LeftValue()), location)
                         : Success(read.RightValue());
}

template <typename T>
Validated<Option<T>> ShouldHasOptAttrWithType(const ItemBlueprintPtr& blueprint, const BundlePath& path,
                                              CustomMessage msg = {}) {
    return ShouldHasOptAttrWithType<T>(blueprint->Attributes, path, blueprint, msg);
}

/// Turns an optional check into a required one; `missing` makes the error.
template <typename T, typename Missing>
Validated<T> Required(const Validated<Option<T>>& optional, Missing missing) {
    if (optional.IsFail()) {
        return Validated<T>::Fail(optional.Errors());
    }
    return optional.Value() ? Success(*optional.Value()) : Validated<T>::Fail(ValidationErrors{missing()});
}

template <typename T>
Validated<T> OrDefault(const Validated<Option<T>>& optional, std::type_identity_t<T> defaultValue) {
    return Map(optional, [&](const Option<T>& value) { return value.GetOrElse(defaultValue); });
}

template <typename T>
Validated<T> ShouldHasAttrWithType(const Attrs& attributes, const BundlePath& path, const ErrorLocation& location,
                                   CustomMessage msg = {}) {
    return Required(ShouldHasOptAttrWithType<T>(attributes, path, location, msg),
                    [&] { return NotFound(path, location, msg); });
}

template <typename T>
Validated<T> ShouldHasAttrWithType(const Attrs& attributes, const BundlePath& path, T defaultValue,
                                   const ErrorLocation& location, CustomMessage msg = {}) {
    return OrDefault(ShouldHasOptAttrWithType<T>(attributes, path, location, msg), std::move(defaultValue));
}

template <typename T>
Validated<T> ShouldHasAttrWithType(const ItemBlueprintPtr& blueprint, const BundlePath& path, CustomMessage msg = {}) {
    return Required(ShouldHasOptAttrWithType<T>(blueprint, path, msg), [&] {
        return ValidationError(path.Value(), NotFound(path, blueprint, msg).ErrorMessage(), blueprint);
    });
}

}  // namespace Validate
}  // namespace Korvath::Backend
