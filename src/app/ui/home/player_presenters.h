#pragma once

#include "app/kernel/kernel.h"
#include "app/meta/reactive_models.h"
#include "app/ui/base/reactive_presenter.h"
#include "bindings/view_model.h"

namespace Korvath::App {

/// Writes the keys of "ui/models/player_info": the name, the level, and the way to the next.
class PlayerInfoPresenter final : public ReactivePresenter {
public:
    struct Properties {
        static inline const Bindings::NameId PlayerNameProperty{"player/name"};
        static inline const Bindings::NameId PlayerLevelProperty{"player/level"};
        /// Gained within the current level.
        static inline const Bindings::NameId CurrentExpProperty{"player/current-exp"};
        /// The span of the current level.
        static inline const Bindings::NameId NextLevelExpProperty{"player/next-level-exp"};
        static inline const Bindings::NameId ProgressProperty{"player/progress"};
    };

    explicit PlayerInfoPresenter(Bindings::IViewModel& viewModel) : _viewModel(viewModel) {}

    void Fill(const GameModel::KvtCatalog& catalog, const ReactivePlayer& player);

private:
    Bindings::IViewModel& _viewModel;
};

class CurrenciesPresenter final : public ReactivePresenter {
public:
    struct Properties {
        static inline const Bindings::NameId GoldAmountProperty{"currency/gold-amount"};
        static inline const Bindings::NameId SilverAmountProperty{"currency/silver-amount"};
    };

    explicit CurrenciesPresenter(Bindings::IViewModel& viewModel) : _viewModel(viewModel) {}

    void Fill(const ReactivePlayer& player);

private:
    Bindings::IViewModel& _viewModel;
};

/// Writes whether the server can be reached and whether a battle's result waits for it, and follows both until it is
/// disposed.
class ServerStatusPresenter final : public ReactivePresenter {
public:
    struct Properties {
        static inline const Bindings::NameId IsServerUnreachableProperty{"server/is-unreachable"};
        static inline const Bindings::NameId IsResultWaitingProperty{"server/is-result-waiting"};
    };

    ServerStatusPresenter(IKernel& kernel, Bindings::IViewModel& viewModel);

private:
    void Fill();

    Bindings::IViewModel& _viewModel;
    Bindings::IProperty<bool>* _isServerUnreachable = nullptr;
    Bindings::IProperty<bool>* _isResultWaiting = nullptr;
};

}  // namespace Korvath::App
