#pragma once

#include "app/sdk/sdk_services.h"
#include "bindings/views/view_models.h"

namespace Korvath::App {

/// The consent question of the first scene. It is authored inactive, and destroys itself once it is answered.
class GdprPopup final : public Engine::Component, public IConsentPrompt {
public:
    struct Properties {
        static inline const Bindings::NameId OnContinueProperty{"on-continue"};
        static inline const Bindings::NameId OnPpProperty{"on-pp"};
        static inline const Bindings::NameId OnTosProperty{"on-tos"};
    };

    void Read(Engine::Field& data) override;

    /// Fails for an app id that is no number.
    Task<> Show(std::string appId, std::string ppLink, std::string tosLink) override;

    void Continue();
    void PpClick();
    void TosClick();

private:
    void OnEnabled() override;
    void OnDisabled() override { _lifetime.Release(); }

    Engine::Ref<Bindings::ViewModel> _viewModel;
    TaskCompletionSource<> _userAction;
    int _appId = 0;
    std::string _ppLink;
    std::string _tosLink;
    Bindings::DisposableCollection _lifetime;
};

}  // namespace Korvath::App
