#pragma once

#include "app/ui/robots/robot_tiles.h"

namespace Korvath::App {

class BattleParametersService;

/// The hangar's robots beside the squad's slots: a tap on a tile puts its robot into the first empty slot, and a tap on
/// a slot empties it. The squad itself is kept by the battle parameters.
class SquadPresenter : public ReactivePresenter {
protected:
    /// `powerKey` receives the squad's total power at each `Refresh`.
    SquadPresenter(IKernel& kernel, Bindings::IViewModel& viewModel, int waveNumber, Bindings::NameId powerKey);

    /// Without a handler, long taps go unheard.
    void FillAll(const std::function<void(const HangarRobotModel&)>& onLongTap = {});
    void FillSelected();
    void Refresh();

    IKernel& _kernel;
    Bindings::IViewModel& _viewModel;
    BattleParametersService& _battleParametersService;

private:
    void OnSelect(const HangarRobotModel& robot);
    void OnClearSlot(int index);
    void RefreshSelectedRobots();
    void RefreshAllRobots();
    void RefreshRobotsInfo();

    HangarStorage& _hangarStorage;
    Bindings::NameId _powerKey;
    ItemList _allRobots;
    ItemList _selectedRobots;
    std::vector<std::shared_ptr<RobotItemPresenter>> _allRobotsPresenters;
    std::vector<std::shared_ptr<RobotSlotPresenter>> _slotPresenters;
};

/// The squad for a Skirmish, which starts as it was last time, and who fights whom.
class MatchSelectRobotsScreenPresenter final : public SquadPresenter {
public:
    MatchSelectRobotsScreenPresenter(IKernel& kernel, Bindings::IViewModel& viewModel, int waveNumber);

private:
    void FillOpponentsData(int waveNumber);
};

/// The squad for any other mode, which starts empty.
class SelectRobotScreenPresenter final : public SquadPresenter {
public:
    SelectRobotScreenPresenter(IKernel& kernel, Bindings::IViewModel& viewModel, int waveNumber);

private:
    void OnShowRobotInfo(const HangarRobotModel& robot);
    void LeaveBattle();
    void GoFight();
    void ShowTechInfo();
};

}  // namespace Korvath::App
