#include "app/ui/hangar/hangar_screen.h"

namespace Korvath::App {

using namespace Bindings;

HangarRobotPresenter::HangarRobotPresenter(const std::shared_ptr<IViewModel>& item,
                                           const HangarRobotViewDataModel& entry)
    : _tile(item, entry.RobotModel) {
    if (!entry.RobotModel) {
        _tile.Fill(entry.RobotDefinition, 1);
    }
    GetBoolean(*item, "item/is-locked")->SetValue(!entry.RobotModel);
    GetInteger(*item, "item/unlock-level")->SetValue(entry.UnlockLevel);
}

void HangarScreen::OnAttached() {
    On(CommonProperties::GoBackId, [this] { Forget(Screens().ShowPrevious()); });
    On("go-home", [this] { Forget(Screens().ShowDefault()); });
    Lifetime().Retain(Kernel().Locate<HangarStorage>(), [this] { RefreshRobotData(); });
    FillRobots();
}

void HangarScreen::FillRobots() {
    auto& hangar = Kernel().Locate<HangarViewDataService>();
    const auto& entries = hangar.GetRobotsForHangar(true);
    const auto owned = std::ranges::count_if(entries, [](const auto& entry) { return entry.RobotModel != nullptr; });
    GetString(Model(), "selected-robot-id")->SetValue(hangar.SelectedHangarRobot().RobotDefinition.id);
    GetInteger(Model(), "unlocked-robots-count")->SetValue(static_cast<int>(owned));
    GetInteger(Model(), "total-robots-count")->SetValue(static_cast<int>(entries.size()));

    ItemList(Model(), "robots", Lifetime()).ShowShared(entries, [&](const auto& entry, const auto& item) {
        const auto index = static_cast<int>(_robotPresenters.size());
        _robotPresenters.push_back(&Present<HangarRobotPresenter>(item, entry));
        Lifetime().Retain(GetEvent(*item, RobotItemPresenter::OnClickKey), [this, index] { OnRobotItemClick(index); });
    });
}

void HangarScreen::RefreshRobotData() {
    for (auto* card : _robotPresenters) {
        card->Refresh();
    }
}

void HangarScreen::OnRobotItemClick(int index) {
    Kernel().Locate<HangarViewDataService>().SelectedRobotIndex = index;
    Forget(Screens().ShowScreen(ScreenDefinition::RobotInfo));
}

}  // namespace Korvath::App
