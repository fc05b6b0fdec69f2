/*
 * Shows robots as cards, owned or locked, and opens the robot page for the one that is tapped. The
 * cards are built once, on attach, from the entries of HangarViewDataService; later storage
 * changes only refresh the tiles. A tap stores the card's position as the service's selected
 * index, and that index is how the robot page learns which robot to show.
 */
#include "app/ui/hangar/hangar_screen.h"

namespace Korvath::App {

using namespace Bindings;

HangarRobotPresenter::HangarRobotPresenter(const std::shared_ptr<IViewModel>& item,
                                           const HangarRobotViewDataModel& entry)
    : _viewModel(item), _tile(item, entry.RobotModel), _entry(entry) {
    // Without a model the tile has nothing to read, so it is filled from the definition, at level
    // 1.
    if (!entry.RobotModel) {
        _tile.Fill(entry.RobotDefinition, 1);
    }
    Fill();
}

void HangarRobotPresenter::Fill() {
    // Having no model is what makes a card locked. The entry is a copy taken at construction, so
    // the lock does not change while the card lives.
    GetBoolean(*_viewModel, Properties::IsLockedProperty)->SetValue(!_entry.RobotModel);
    GetInteger(*_viewModel, Properties::UnlockLevelProperty)->SetValue(_entry.UnlockLevel);
}

void HangarScreen::OnAttached() {
    On(Properties::GoBackProperty, [this] { GoBack(); });
    On(Properties::GoHomeProperty, [this] { GoHome(); });
    Lifetime().Retain(Kernel().Locate<HangarStorage>(), [this] { RefreshRobotData(); });
    FillRobots();
}

void HangarScreen::GoBack() {
    Forget(Screens().ShowPrevious());
}

void HangarScreen::GoHome() {
    Forget(Screens().ShowDefault());
}

void HangarScreen::FillRobots() {
    auto& hangar = Kernel().Locate<HangarViewDataService>();
    const auto& entries = hangar.GetRobotsForHangar(true);
    const auto owned = std::ranges::count_if(entries, [](const auto& entry) { return entry.RobotModel != nullptr; });
    GetString(Model(), Properties::SelectedRobotIdProperty)->SetValue(hangar.SelectedHangarRobot().RobotDefinition.id);
    GetInteger(Model(), Properties::UnlockedRobotsCountProperty)->SetValue(static_cast<int>(owned));
    GetInteger(Model(), Properties::TotalRobotsCountProperty)->SetValue(static_cast<int>(entries.size()));

    ItemList(Model(), Properties::RobotsProperty, Lifetime())
        .ShowShared(entries, [&](const auto& entry, const auto& item) {
            // Taken before the push, so the first card gets 0 and each card's index equals its
            // place in the entries.
            const auto index = static_cast<int>(_robotPresenters.size());
            _robotPresenters.push_back(&Present<HangarRobotPresenter>(item, entry));
            Lifetime().Retain(GetEvent(*item, HangarRobotPresenter::Properties::OnClickProperty),
                              [this, index] { OnRobotItemClick(index); });
        });
}

void HangarScreen::RefreshRobotData() {
    for (auto* card : _robotPresenters) {
        card->Refresh();
    }
}

void HangarScreen::OnRobotItemClick(int index) {
    // The index must be set before the screen is shown, because RobotInfoScreen reads the selected
    // robot as it attaches.
    Kernel().Locate<HangarViewDataService>().SelectedRobotIndex = index;
    Forget(Screens().ShowScreen(ScreenDefinition::RobotInfo));
}

}  // namespace Korvath::App
