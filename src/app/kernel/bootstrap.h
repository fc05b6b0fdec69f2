#pragma once

#include "app/kernel/fixture.h"

namespace Korvath::App {

/// Starts a scene. When the scene goes, the start-up is dropped wherever it waits, its token is cancelled, and its
/// lifetime is released. A derived `Read` calls this one, which takes the "fixture".
class Bootstrap : public Engine::Component {
public:
    void Read(Engine::Field& data) override;

protected:
    /// A failure is logged, and the scene stays as far as it got.
    virtual Task<> OnStart(CancellationToken) { return CompletedTask(); }

    [[nodiscard]] IKernel& Kernel() const { return _fixture->Kernel(); }
    [[nodiscard]] Bindings::ILifetime& Lifetime() { return _lifetime; }

    /// With the start-up's token.
    Task<> Push(std::shared_ptr<IStorey> storey) { return Kernel().Push(std::move(storey), _cancellation.Token()); }
    template <typename T, typename... Args>
    Task<> PushNew(Args&&... args) {
        return Push(std::make_shared<T>(std::forward<Args>(args)...));
    }

private:
    void OnStarted() final;
    void OnDisabled() final { Dispose(); }
    Task<> Run();
    void Dispose();

    std::shared_ptr<Fixture> _fixture;
    Bindings::DisposableCollection _lifetime;
    CancellationTokenSource _cancellation;
};

}  // namespace Korvath::App
