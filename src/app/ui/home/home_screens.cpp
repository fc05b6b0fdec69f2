/*
 * Wires the buttons and player panels of the home screen, and the back and language buttons of the
 * shop. On attaching, the home screen creates its presenters, binds its buttons, subscribes to the
 * player and fills the panels; later changes arrive through OnPlayerUpdate.
 */
#include "app/ui/home/home_screens.h"

#include "app/analytics/analytics_funnel.h"
#include "app/content/localization_service.h"
#include "app/kernel/kernel_extensions.h"
#include "engine/scene/field.h"

namespace Korvath::App {

void HomeScreen::Read(Engine::Field& data) {
    AbstractScreen::Read(data);
    data.Require("hintContent", _hintContent);
}

void HomeScreen::OnAttached() {
    _localizationService = &Kernel().Locate<LocalizationService>();
    // This pointer and the next must be set before the first OnPlayerUpdate, which uses them
    // without a check.
    _lobbyPresenter = &Present<CurrenciesPresenter>(Model());
    _playerInfoPresenter = &Present<PlayerInfoPresenter>(Model());
    Present<ServerStatusPresenter>(Kernel(), Model());
    On(Properties::GotoHangarProperty, [this] { GotoHangar(); });
    On(Properties::GotoBattleScreenProperty, [this] { GotoBattleScreen(); });
    On(Properties::OnLeftBtnClickProperty, [this] { ShowHint(HintPosition::Left); });
    // The only hint button with a text of its own; the left and currency buttons use the default
    // key.
    On(Properties::OnRightBtnClickProperty, [this] { ShowHint(HintPosition::Right, CratesHintLocalizationKey); });
    On(Properties::OnCurrencyClickProperty, [this] { ShowHint(HintPosition::Top); });
    Lifetime().Retain(*Kernel().RequireProperty<ReactivePlayer>(), [this] { OnPlayerUpdate(); });
    // Shows the current player at once, without waiting for a change.
    OnPlayerUpdate();
}

void HomeScreen::OnPlayerUpdate() {
    const auto& player = *Kernel().RequireProperty<ReactivePlayer>();
    _lobbyPresenter->Fill(player);
    _playerInfoPresenter->Fill(Kernel().RequireProperty<ReactiveCatalog>()->Catalog(), player);
}

void HomeScreen::GotoHangar() {
    Forget(Screens().ShowScreen(ScreenDefinition::Hangar));
}

void HomeScreen::GotoBattleScreen() {
    // Comes before the screen change, so the funnel has started by the time the next screen is
    // asked for.
    Kernel().Locate<AnalyticsFunnelService>().CreateFunnel(Funnels::Matchmaking, "01_to_battle").SendStartStep(false);
    Forget(Screens().ShowScreen(ScreenDefinition::SelectMode));
}

void HomeScreen::ShowHint(HintPosition position, const char* key) {
    _hintContent->Show(Kernel(), _localizationService->Get(key), position);
}

void ShopScreen::OnAttached() {
    auto& localization = Kernel().Locate<LocalizationService>();
    On(Properties::GoBackProperty, [this] { GotoBattle(); });
    Lifetime().Retain(KernelExtensions::Subscribe<ReactivePlayer>(
        Kernel(), [this](ReactivePlayer& player) { OnPlayerUpdatedExample(player); }));
    On(Properties::GoRussianProperty, [&localization] { localization.ChangeLanguage("ru"); });
    On(Properties::GoEnglishProperty, [&localization] { localization.ChangeLanguage("en"); });
}

void ShopScreen::GotoBattle() {
    // Returns to whichever screen came before, not to a fixed one.
    Forget(Screens().ShowPrevious());
}

}  // namespace Korvath::App
