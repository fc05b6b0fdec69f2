#pragma once

#include "backend/model/blueprints/blueprint_parse_context.h"

namespace Korvath::Backend {

/// A value of a model that a function of the model's own computes. Inside a parse it converts to that value.
///
/// The function returns a `T` or a `Validated<T>`. It takes a `CatalogPtr` and then one of these, where a base that is
/// not an `Option` is required:
///
///     (blueprint)        (base, level)        (level number, base, level)
template <typename T>
class Custom {
public:
    template <typename Func>
        requires(!std::same_as<Func, Custom>)
    explicit Custom(Func func) {
        if constexpr (Nullable<Func>) {
            if (!func) {
                return;
            }
        }
        _parser = [func = std::move(func)] { return Lift(Call(func)); };
    }

    operator T() const {
        if (!_parser) {
            throw OrvaneException("Unexpected invariant of custom blueprint parser.");
        }
        return BlueprintParseContext::Take(_parser());
    }

private:
    static Validated<T> Lift(T value) { return Validate::Success(std::move(value)); }
    static Validated<T> Lift(Validated<T> result) { return result; }

    template <typename Func>
    static auto Call(const Func& func) {
        using namespace BlueprintParseContext;
        using Blueprint = ItemBlueprintPtr;
        const auto& parse = Current();
        if constexpr (std::invocable<Func, CatalogPtr, Blueprint>) {
            return func(parse.Catalog, RequireBlueprint());
        } else if constexpr (std::invocable<Func, CatalogPtr, Option<Blueprint>, Blueprint>) {
            return func(parse.Catalog, parse.BaseBlueprint, RequireLevelBlueprint());
        } else if constexpr (std::invocable<Func, CatalogPtr, Blueprint, Blueprint>) {
            return func(parse.Catalog, RequireBaseBlueprint(), RequireLevelBlueprint());
        } else if constexpr (std::invocable<Func, CatalogPtr, int, Option<Blueprint>, Blueprint>) {
            return func(parse.Catalog, parse.Level, parse.BaseBlueprint, RequireLevelBlueprint());
        } else {
            return func(parse.Catalog, parse.Level, RequireBaseBlueprint(), RequireLevelBlueprint());
        }
    }

    std::function<Validated<T>()> _parser;
};

namespace Detail {

template <typename Result>
struct ParsedBy : std::type_identity<Result> {};
template <typename T>
struct ParsedBy<Validated<T>> : std::type_identity<T> {};

template <typename Result, typename First, typename... Rest>
auto MakeCustom(std::function<Result(First, Rest...)> func) {
    using Parser = Custom<typename ParsedBy<Result>::type>;
    if constexpr (std::same_as<std::decay_t<First>, CatalogPtr>) {
        return Parser(std::move(func));
    } else {
        return Parser([func](const CatalogPtr&, First first, Rest... rest) { return func(first, rest...); });
    }
}

}  // namespace Detail

namespace Attributes {

/// Takes a function of any shape that `Custom` does, with or without the catalog.
template <typename Func>
[[nodiscard]] auto Custom(Func func) {
    return Detail::MakeCustom(std::function(std::move(func)));
}

/// Takes a function of the base blueprint of a progression entry.
template <std::invocable<ItemBlueprintPtr> Func>
[[nodiscard]] auto CustomFromBase(Func func) {
    return Custom([func](const ItemBlueprintPtr& base, const ItemBlueprintPtr&) { return func(base); });
}

/// Takes a function of the level blueprint of a progression entry.
template <std::invocable<ItemBlueprintPtr> Func>
[[nodiscard]] auto CustomFromLevel(Func func) {
    return Custom([func](const Option<ItemBlueprintPtr>&, const ItemBlueprintPtr& level) { return func(level); });
}

}  // namespace Attributes
}  // namespace Korvath::Backend
