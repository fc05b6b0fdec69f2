#pragma once

#include "app/ui/base/hints.h"
#include "app/ui/base/screens.h"
#include "app/ui/home/player_presenters.h"

namespace Korvath::App {

/// Where the lobby starts: the player, the wallet, and the ways to the hangar and to battle.
class HomeScreen final : public AbstractScreen {
public:
    static constexpr const char* HintLocalizationKey = "lobby/text/shopunlock";

    void Read(Engine::Field& data) override;

private:
    void OnAttached() override;
    void OnPlayerUpdate();
    void GotoHangar();
    void GotoBattleScreen();
    void ShowHint(HintPosition position);

    Engine::Ref<SimpleInfoHintContent> _hintContent;
    CurrenciesPresenter* _currenciesPresenter = nullptr;
    PlayerInfoPresenter* _playerInfoPresenter = nullptr;
};

/// Has nothing to sell yet, and switches the language.
class ShopScreen final : public AbstractScreen {
    void OnAttached() override;
};

}  // namespace Korvath::App
