#pragma once

#include "app/kernel/kernel.h"
#include "engine/scene/assets.h"
#include "platform/task_owner.h"

namespace Korvath::App {

/// The base of services. When it is unmounted, `OnUnmount` runs; then its tasks are dropped, its token is cancelled and
/// its lifetime is released.
class Storey : public IStorey {
public:
    Task<> Mount(IKernel& kernel, CancellationToken token) final;
    void Unmount() final;

    /// The one that mounted it, also after unmounting.
    [[nodiscard]] IKernel& Kernel() const;

protected:
    /// For a mount that waits for nothing.
    virtual void OnMount() {}
    /// Runs after `OnMount`.
    virtual Task<> OnMountAsync(CancellationToken) { return CompletedTask(); }
    virtual void OnUnmount() {}

    [[nodiscard]] Bindings::ILifetime& Lifetime() { return _lifetime; }
    [[nodiscard]] TaskOwner& Tasks() { return _tasks; }
    [[nodiscard]] CancellationToken UntilUnmounted() const { return _mounted.Token(); }

private:
    Task<> RunMount(CancellationToken token);

    IKernel* _kernel = nullptr;
    CancellationTokenSource _mounted;
    Bindings::DisposableCollection _lifetime;
    TaskOwner _tasks;
};

/// A service that is an asset.
class PersistentStorey : public Storey, public Engine::Asset {};

/// A storey that is authored as a field of a component: `data.Read("sceneService", _sceneService)`.
template <typename T>
struct AuthoredStorey : std::shared_ptr<T> {
    AuthoredStorey() : std::shared_ptr<T>(std::make_shared<T>()) {}

    void Read(Engine::Field& data) { this->get()->Read(data); }
};

}  // namespace Korvath::App
