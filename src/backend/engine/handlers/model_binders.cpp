/*
 * Prepares a handler from its environment: the fields of its base and trait first, then each model
 * it asked for. A model is made by the binder registered for its type and cached in the player
 * state. Handlers that work on one cached player therefore share the same instance, until that
 * player is replaced or detached.
 */
#include "backend/engine/handlers/model_binders.h"

#include <fmt/core.h>

namespace Korvath::Backend {

void ModelBindersCollection::Add(TypeKey type, std::string_view typeName, BindFunction bind) {
    if (!_binders.TryAdd(type, std::move(bind))) {
        throw ModelAlreadyBoundException(fmt::format("Type {} already bind.", ShortTypeName(typeName)));
    }
}

std::shared_ptr<void> HandlerEnvironment::Bind(TypeKey type, std::string_view typeName) const {
    const auto* bind = ModelBinders.TryGetBindFunction(type);
    if (!bind) {
        throw OrvaneException(fmt::format("Can't bind model of type '{}'", typeName));
    }
    return (*bind)({Player, Unit.Catalog()});
}

void HandlerUtils::InitHandler(IHandler& handler, const HandlerEnvironment& environment) {
    IAnalytics& analytics = environment.Unit.Analytics();
    if (auto* base = handler.AsBase()) {
        base->_catalog = environment.Unit.Catalog();
        base->_player.emplace(environment.Player);
        base->_analytics = &analytics;
    }
    if (auto* trait = handler.AsTrait()) {
        trait->_current.emplace(environment.Current());
    }
    auto& models = environment.Unit.PlayerState().DomainModels;
    for (const auto& [type, typeName, init] : handler._modelRequests) {
        // Analytics belongs to the unit of work, so it is passed directly and not cached among the
        // models, which can outlive that unit.
        if (type == KeyOf<IAnalytics>()) {
            init(&analytics);
            continue;
        }
        if (!models.contains(type)) {
            models.emplace(type, environment.Bind(type, typeName));
        }
        init(models.at(type).get());
    }
}

}  // namespace Korvath::Backend
