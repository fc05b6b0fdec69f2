#pragma once

#include "app/definitions/maps.h"
#include "app/meta/reactive_models.h"
#include "app/ui/base/popups.h"
#include "app/ui/base/reactive_presenter.h"

namespace Korvath::App {

/// Logs its showing and hiding as errors, so that they stand out.
class TestPopup final : public AbstractPopup {
    void OnShown() override;
    void OnHidden() override;
};

/// Fills "ui/debug_info": who the player is, what they have, and which server they are on.
class DebugInfoPresenter final : public ReactivePresenter {
public:
    DebugInfoPresenter(IKernel& kernel, Bindings::IViewModel& viewModel, const MetaLinkMap& links);

    void RefreshPlayerInfo(const ReactivePlayer& player);
    void RefreshMetaInfo(const MetaLinkMap& links);

private:
    Bindings::IViewModel& _viewModel;
};

}  // namespace Korvath::App
