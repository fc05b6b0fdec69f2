#pragma once

#include "app/definitions/navigation.h"
#include "app/kernel/storey.h"
#include "app/ui/base/kernel_view.h"
#include "bindings/dispatcher.h"

namespace Korvath::App {

class ScreenMap;

namespace CommonProperties {
inline constexpr const char* GoBackId = "go-back";
}

/// The component at the root of a screen's template. Its lifetime is released when it is disabled.
class AbstractScreen : public KernelView {
public:
    Task<> Attach(IKernel& kernel, CancellationToken token);
    void Detach() { OnDetached(); }

protected:
    virtual void OnAttached() {}
    /// Runs after `OnAttached`, and is dropped if the screen goes first.
    virtual Task<> OnAttachedAsync(CancellationToken) { return CompletedTask(); }
    virtual void OnDetached();
    /// After the lifetime has been released.
    virtual void Disabled() {}

    [[nodiscard]] IScreenService& Screens() const { return Kernel().Locate<IScreenService>(); }

private:
    void OnDisabled() final;
};

/// Keeps the current screen and the history of those that it replaced.
class ScreenService final : public Storey, public IScreenService {
public:
    static constexpr std::string_view TypeName = "Korvath.Services.ScreenService";

    void Read(Engine::Field& data);

    Task<> ShowDefault(CancellationToken token = {}) override;
    Task<> ShowPrevious(CancellationToken token = {}) override;
    Task<> ShowScreen(ScreenDefinition definition, CancellationToken token = {}) override;

    [[nodiscard]] bool IsDefaultScreen() const override { return _currentDefinition == _defaultScreen; }
    /// `Undefined` while there is none.
    [[nodiscard]] ScreenDefinition Current() const { return _currentDefinition; }

    Subscription Subscribe(Bindings::Subscriber subscriber) override {
        return _dispatcher.Subscribe(std::move(subscriber));
    }

private:
    void OnUnmount() override { Detach(false); }
    void Detach(bool saveInHistory);
    Task<> AttachNext(CancellationToken token);

    std::shared_ptr<const ScreenMap> _screens;
    ScreenDefinition _defaultScreen = ScreenDefinition::Undefined;
    Engine::Ref<Engine::SceneObject> _parent;

    ScreenDefinition _currentDefinition = ScreenDefinition::Undefined;
    Engine::Ref<AbstractScreen> _currentScreen;
    std::vector<ScreenDefinition> _history;
    Bindings::Dispatcher _dispatcher;
};

}  // namespace Korvath::App
