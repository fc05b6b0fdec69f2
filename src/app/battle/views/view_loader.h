#pragma once

#include <functional>

#include "app/content/resource_service.h"
#include "ecs/world.h"
#include "platform/task_owner.h"

namespace Korvath::App {

/// Gives template addresses the numbers by which components name them.
class ViewAddresses {
public:
    /// The index of the address: the next one on first use, and the same ever after.
    int MakeCommand(const std::string& view);

protected:
    /// Throws `ArgumentOutOfRangeException`.
    [[nodiscard]] const std::string& AddressAt(int index) const;

private:
    std::vector<std::string> _addresses;
    std::unordered_map<std::string, int> _addressMap;
};

/// Loads the templates that have a `TView` on their root.
template <typename TView>
class ViewLoader final : public ViewAddresses {
public:
    explicit ViewLoader(IResourceService& resourceService) : _resourceService(resourceService) {}

    /// What `instantiate` makes of the template; null if there is none, or if the token is cancelled by then.
    Task<Engine::Ref<TView>> Instantiate(int addressIndex, CancellationToken token,
                                         std::function<TView*(const TView&)> instantiate) {
        const auto source = co_await _resourceService.Load<TView>(AddressAt(addressIndex), token);
        co_return source && !token.IsCancellationRequested() ? instantiate(*source) : nullptr;
    }

private:
    IResourceService& _resourceService;
};

/// Fills the `TReference` rows of a world with views, which arrive some frames later.
template <typename TReference, typename TView>
class ViewsFactory : public Ecs::IManageComponentFactory<TReference>, public IDisposable {
public:
    /// Whether a view that was asked for has neither arrived nor failed yet.
    [[nodiscard]] bool HasPendingViews() const { return !Loads.IsIdle(); }

    void Destroy(std::span<const std::shared_ptr<TReference>> /*items*/) final {}
    /// Gives up the loads that are under way.
    void Dispose() final { Loads.Clear(); }

protected:
    ViewsFactory(Ecs::World& world, ViewLoader<TView>& loader) : World(world), Loader(loader) {}

    /// Puts a new view into the reference, and answers it. Makes none if the entity or its row has gone meanwhile.
    Task<Engine::Ref<TView>> LoadView(int addressIndex, Ecs::Entity entity, std::weak_ptr<TReference> reference) {
        return Loader.Instantiate(addressIndex, {}, [this, entity, reference](const TView& source) -> TView* {
            const auto row = reference.lock();
            if (!row || !World.IsAlive(entity)) {
                return nullptr;
            }
            row->View = Engine::Instantiate(source);
            return row->View.Get();
        });
    }

    Ecs::World& World;
    ViewLoader<TView>& Loader;
    TaskOwner Loads;
};

}  // namespace Korvath::App
