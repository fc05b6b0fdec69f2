#pragma once

#include "app/ui/base/hints.h"
#include "app/ui/base/screens.h"
#include "app/ui/home/player_presenters.h"

namespace Korvath::App {

class LocalizationService;

/// Where the lobby starts: the player, the wallet, and the ways to the hangar and to battle.
class HomeScreen final : public AbstractScreen {
public:
    static constexpr const char* HintLocalizationKey = "lobby/text/shopunlock";
    /// The crates are not the shop, and say so in their own words.
    static constexpr const char* CratesHintLocalizationKey = "lobby/text/cratesunlock";

    struct Properties {
        static inline const Bindings::NameId GotoHangarProperty{"goto-hangar"};
        static inline const Bindings::NameId GotoBattleScreenProperty{"goto-battle-screen"};
        static inline const Bindings::NameId OnLeftBtnClickProperty{"on-left-btn-click"};
        static inline const Bindings::NameId OnRightBtnClickProperty{"on-right-btn-click"};
        static inline const Bindings::NameId OnCurrencyClickProperty{"on-currency-click"};
    };

    void Read(Engine::Field& data) override;

private:
    void OnAttached() override;
    void OnPlayerUpdate();
    void GotoHangar();
    void GotoBattleScreen();
    void ShowHint(HintPosition position, const char* key = HintLocalizationKey);

    Engine::Ref<SimpleInfoHintContent> _hintContent;
    LocalizationService* _localizationService = nullptr;
    CurrenciesPresenter* _lobbyPresenter = nullptr;
    PlayerInfoPresenter* _playerInfoPresenter = nullptr;
};

/// Has nothing to sell yet, and switches the language.
class ShopScreen final : public AbstractScreen {
public:
    struct Properties {
        static inline const Bindings::NameId GoBackProperty{CommonProperties::GoBackId};
        static inline const Bindings::NameId GoRussianProperty{"go-russian"};
        static inline const Bindings::NameId GoEnglishProperty{"go-english"};
    };

private:
    void OnAttached() override;
    void GotoBattle();
    /// Shows nothing of the player yet.
    void OnPlayerUpdatedExample(const ReactivePlayer& /*player*/) {}
};

}  // namespace Korvath::App
