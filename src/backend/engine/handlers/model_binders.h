#pragma once

#include "backend/engine/handlers/handler.h"
#include "backend/engine/infrastructure/unit_of_work.h"

namespace Korvath::Backend {

/// What a model is bound from. The entities live as long as the model; this record does not.
struct ModelBindingContext : PlayerScope {
    CatalogPtr Catalog;
};

KORVATH_EXCEPTION(ModelAlreadyBoundException, OrvaneException);

/// How each type of model is made for a player.
class ModelBindersCollection {
public:
    using BindFunction = std::function<std::shared_ptr<void>(const ModelBindingContext&)>;

    /// `bind` takes the context and gives a `T`. A second binder for `T` throws `ModelAlreadyBoundException`.
    template <NamedType T, typename Function>
    ModelBindersCollection& Bind(Function bind) {
        Add(KeyOf<T>(), T::TypeName, [bind = std::move(bind)](const ModelBindingContext& context) {
            return std::make_shared<T>(bind(context));
        });
        return *this;
    }

    /// Null when the type has none.
    [[nodiscard]] const BindFunction* TryGetBindFunction(TypeKey type) const { return _binders.Find(type); }

private:
    void Add(TypeKey type, std::string_view typeName, BindFunction bind);

    OrderedMap<TypeKey, BindFunction> _binders;
};

/// All that a handler can be given during one call.
struct HandlerEnvironment {
    IUnitOfWork& Unit;
    PlayerScope Player;
    const ModelBindersCollection& ModelBinders;

    [[nodiscard]] ExecutionScope Current() const { return {Unit.CreatedAt(), Unit.Data()}; }
    /// A new model. Throws `OrvaneException` when its type has no binder.
    [[nodiscard]] std::shared_ptr<void> Bind(TypeKey type, std::string_view typeName) const;

    /// The argument for a constructor parameter of type `T`.
    template <typename T>
    [[nodiscard]] decltype(auto) Resolve() const {
        if constexpr (NamedType<T>) {
            return T(std::move(*static_cast<T*>(Bind(KeyOf<T>(), T::TypeName).get())));
        } else {
            return std::get<T&>(std::tie(Player.Profile, Player.Wallet, Player.Inventory, Player.Experiments,
                                         Player.Schedule, static_cast<IAnalytics&>(Unit.Analytics()),
                                         Unit.PushNotification()));
        }
    }
};

}  // namespace Korvath::Backend
