#pragma once

#include "app/definitions/maps.h"
#include "app/meta/reactive_models.h"
#include "app/ui/base/popups.h"
#include "app/ui/base/reactive_presenter.h"

namespace Korvath::App {

/// Logs its showing and hiding as errors, so that they stand out.
class TestPopup final : public AbstractPopup {
public:
    struct Properties {
        static inline const Bindings::NameId OnCloseProperty{"on-close"};
    };

private:
    void OnShown() override;
    void OnHidden() override;
};

/// Fills "ui/debug_info": who the player is, what they have, and which server they are on.
class DebugInfoPresenter final : public ReactivePresenter {
public:
    struct Properties {
        static inline const Bindings::NameId PlayerNameProperty{"debug/player-name"};
        static inline const Bindings::NameId PlayerIdProperty{"debug/player-id"};
        static inline const Bindings::NameId LevelProperty{"debug/level"};
        static inline const Bindings::NameId ExperienceProperty{"debug/experience"};
        static inline const Bindings::NameId ServerDataProperty{"debug/server-data"};
        static inline const Bindings::NameId GoldProperty{"debug/gold"};
        static inline const Bindings::NameId SilverProperty{"debug/silver"};
        static inline const Bindings::NameId IridiumProperty{"debug/iridium"};
    };

    DebugInfoPresenter(IKernel& kernel, Bindings::IViewModel& viewModel, const MetaLinkMap& links);

    void RefreshPlayerInfo(const ReactivePlayer& player);
    void RefreshMetaInfo(const MetaLinkMap& links);

private:
    Bindings::IViewModel& _viewModel;
};

}  // namespace Korvath::App
