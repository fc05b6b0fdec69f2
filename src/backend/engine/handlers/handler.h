#pragma once

#include <functional>

#include "backend/engine/infrastructure/contexts.h"
#include "backend/model/player/player.h"
#include "backend/model/records/analytics.h"

namespace Korvath::Backend {

struct ExecutionScope {
    DateTime Time;
    UnitOfWorkData& Data;
};

/// The live entities of the player who is being changed.
struct PlayerScope {
    explicit PlayerScope(Player& player)
        : Profile(player.Profile),
          Inventory(player.Inventory),
          Wallet(player.Wallet),
          Experiments(player.Experiments),
          Schedule(player.Schedule) {}

    IProfile& Profile;
    IInventory& Inventory;
    IWallet& Wallet;
    IExperiments& Experiments;
    ISchedule& Schedule;
};

class IHandler;
class HandlerTrait;
class HandlerBase;
struct HandlerEnvironment;

namespace HandlerUtils {
/// Fills the bases of a handler or hook and gives it the models that it asks for. A model is bound once for a cached
/// player; one without a binder throws `OrvaneException`.
void InitHandler(IHandler& handler, const HandlerEnvironment& environment);
}  // namespace HandlerUtils

/// The root of handlers and hooks. The engine makes one for each call and drops it afterwards.
class IHandler {
public:
    IHandler() = default;
    IHandler(const IHandler&) = delete;
    IHandler& operator=(const IHandler&) = delete;
    virtual ~IHandler() = default;

private:
    template <typename>
    friend class IInitWith;
    friend class HandlerTrait;
    friend class HandlerBase;
    friend void HandlerUtils::InitHandler(IHandler&, const HandlerEnvironment&);

    // The bases that a handler may have, found at the cost of a call: each handler is made anew for each call.
    [[nodiscard]] virtual HandlerTrait* AsTrait() { return nullptr; }
    [[nodiscard]] virtual HandlerBase* AsBase() { return nullptr; }

    static constexpr std::size_t MostModelRequests = 4;

    struct ModelRequest {
        TypeKey Type;
        std::string_view TypeName;
        std::function<void(void*)> Init;
    };

    std::vector<ModelRequest> _modelRequests;
};

/// Asks for the unit's `IAnalytics`, or for a model that has a binder and declares its `TypeName`.
template <typename T>
class IInitWith : public virtual IHandler {
public:
    virtual void InitWith(T& model) = 0;

protected:
    IInitWith() {
        std::string_view name;
        if constexpr (!std::same_as<T, IAnalytics>) {
            name = T::TypeName;
        }
        // A handler asks for a few models, and is made anew for each call: one block holds them.
        if (_modelRequests.empty()) {
            _modelRequests.reserve(MostModelRequests);
        }
        _modelRequests.push_back({KeyOf<T>(), name, [this](void* model) { InitWith(*static_cast<T*>(model)); }});
    }
};

/// The base of handlers that work through injected models. Its scope is set after construction.
class HandlerTrait : public virtual IHandler {
protected:
    [[nodiscard]] const ExecutionScope& Current() const { return _current.value(); }

private:
    friend void HandlerUtils::InitHandler(IHandler&, const HandlerEnvironment&);

    HandlerTrait* AsTrait() final { return this; }

    std::optional<ExecutionScope> _current;
};

/// The base of handlers that work on the plain entities. Its values are set after construction.
class HandlerBase : public HandlerTrait {
protected:
    [[nodiscard]] const CatalogPtr& Catalog() const { return _catalog; }
    [[nodiscard]] const PlayerScope& Player() const { return _player.value(); }
    [[nodiscard]] IAnalytics& Analytics() const { return *_analytics; }

private:
    friend void HandlerUtils::InitHandler(IHandler&, const HandlerEnvironment&);

    HandlerBase* AsBase() final { return this; }

    CatalogPtr _catalog;
    std::optional<PlayerScope> _player;
    IAnalytics* _analytics = nullptr;
};

}  // namespace Korvath::Backend
