/*
 * Copies player, currency and server state into view-model keys for the screens to show. The
 * player and currency presenters write a snapshot for each Fill call, and nothing here subscribes
 * them to the player, so their caller fills them again when values change. The server status
 * presenter subscribes to its sources instead and rewrites both of its keys when either one
 * changes.
 */
#include "app/ui/home/player_presenters.h"

#include "app/meta/game_results_service.h"

namespace Korvath::App {

void PlayerInfoPresenter::Fill(const GameModel::KvtCatalog& catalog, const ReactivePlayer& player) {
    // A level the catalog lacks yields the fallback: 0 for the current level, and the experience
    // cap for the one after the last.
    const auto experienceAt = [&](int level, int fallback) {
        const auto* blueprint = GameModel::KvtCatalogExtensions::GetLevel(catalog, level);
        return blueprint ? blueprint->Experience : fallback;
    };
    const int cap = catalog.Settings.PlayerMaxExperience();
    const int start = experienceAt(player.Level(), 0);
    const int gained = player.Experience() - start;
    // If the level starts at 100, the next at 250 and the player has 160, gained is 60, span is
    // 150 and progress is 0.4.
    const int span = experienceAt(player.Level() + 1, cap) - start;

    GetString(_viewModel, Properties::PlayerNameProperty)->SetValue(player.Name());
    GetInteger(_viewModel, Properties::PlayerLevelProperty)->SetValue(player.Level());
    GetInteger(_viewModel, Properties::CurrentExpProperty)->SetValue(gained);
    GetInteger(_viewModel, Properties::NextLevelExpProperty)->SetValue(span);
    // At the cap progress is fixed at 1 and the division is skipped.
    GetFloat(_viewModel, Properties::ProgressProperty)
        ->SetValue(player.Experience() < cap ? static_cast<float>(gained) / static_cast<float>(span) : 1);
}

void CurrenciesPresenter::Fill(const ReactivePlayer& player) {
    GetInteger(_viewModel, Properties::GoldAmountProperty)->SetValue(player.Gold());
    GetInteger(_viewModel, Properties::SilverAmountProperty)->SetValue(player.Silver());
}

// Either service may be absent; its pointer then stays null and Fill writes false for it. The
// closing Fill sets both keys before a change is signalled.
ServerStatusPresenter::ServerStatusPresenter(IKernel& kernel, Bindings::IViewModel& viewModel) : _viewModel(viewModel) {
    if (auto* meta = kernel.TryLocate<MetaService>()) {
        _isServerUnreachable = &meta->ServerUnreachable();
        Lifetime().Retain(*_isServerUnreachable, [this] { Fill(); });
    }
    if (auto* results = kernel.TryLocate<GameResultsService>()) {
        _isResultWaiting = &results->ResultWaiting();
        Lifetime().Retain(*_isResultWaiting, [this] { Fill(); });
    }
    Fill();
}

void ServerStatusPresenter::Fill() {
    GetBoolean(_viewModel, Properties::IsServerUnreachableProperty)
        ->SetValue(_isServerUnreachable && _isServerUnreachable->Value());
    GetBoolean(_viewModel, Properties::IsResultWaitingProperty)
        ->SetValue(_isResultWaiting && _isResultWaiting->Value());
}

}  // namespace Korvath::App
