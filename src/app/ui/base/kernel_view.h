#pragma once

#include "app/kernel/kernel.h"
#include "bindings/views/view_models.h"

namespace Korvath::App {

/// What screens and popups share: the kernel, a lifetime, presenters and a view model. A derived `Read` calls this one.
class KernelView : public Engine::Component {
public:
    /// "viewModel" may name another than the one on this object.
    void Read(Engine::Field& data) override;

protected:
    /// From the moment that it is attached or shown.
    [[nodiscard]] IKernel& Kernel() const { return *_kernel; }
    [[nodiscard]] Bindings::ILifetime& Lifetime() { return _lifetime; }
    [[nodiscard]] Bindings::ViewModel& Model() const { return *_viewModel; }

    /// Runs the action at each firing of that event of the view model, until the lifetime is released.
    void On(Bindings::NameId event, Bindings::Subscriber action) {
        _lifetime.Retain(GetEvent(Model(), event), std::move(action));
    }

    /// Makes a presenter that is disposed with the lifetime and freed with this view.
    template <typename Presenter, typename... Args>
    Presenter& Present(Args&&... args) {
        const auto presenter = std::make_shared<Presenter>(std::forward<Args>(args)...);
        _presenters.push_back(presenter);
        _lifetime.Retain(presenter);
        return *presenter;
    }

    void SetKernel(IKernel& kernel) { _kernel = &kernel; }
    void ReleaseLifetime() { _lifetime.Release(); }

private:
    IKernel* _kernel = nullptr;
    Engine::Ref<Bindings::ViewModel> _viewModel;
    std::vector<std::shared_ptr<IDisposable>> _presenters;
    Bindings::DisposableCollection _lifetime;
};

}  // namespace Korvath::App
