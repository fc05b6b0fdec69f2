#pragma once

#include "app/kernel/bootstrap.h"
#include "app/ui/base/hints.h"
#include "app/ui/base/popups.h"
#include "app/ui/base/screens.h"

namespace Korvath::App {

/// The lobby, at every entry: mounts its services for as long as the scene lasts, shows the home screen, and settles
/// what the last battle left behind.
class MetaBootstrap final : public Bootstrap {
public:
    void Read(Engine::Field& data) override;

private:
    Task<> OnStart(CancellationToken token) override;
    void SendFunnelEvent();

    AuthoredStorey<ScreenService> _screenService;
    AuthoredStorey<PopupService> _popupService;
    AuthoredStorey<HintService> _hintService;
};

}  // namespace Korvath::App
