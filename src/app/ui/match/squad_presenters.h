#pragma once

#include "app/ui/robots/robot_tiles.h"

namespace Korvath::App {

class BattleParametersService;

/// The hangar's robots beside the squad's slots: a tap on a tile puts its robot into the first empty slot, and a tap on
/// a slot empties it. The squad itself is kept by the battle parameters.
class SquadPresenter : public ReactivePresenter {
public:
    struct Properties {
        static inline const Bindings::NameId AllRobotsProperty{"all-robots"};
        static inline const Bindings::NameId SelectedRobotsProperty{"selected-robots"};
        static inline const Bindings::NameId IsReadyProperty{"is-ready"};
        static inline const Bindings::NameId WaveNumberProperty{"wave-number"};
        /// How many robots the squad needs before it can fight, and how many it holds.
        static inline const Bindings::NameId RobotsNeededProperty{"squad/needed"};
        static inline const Bindings::NameId RobotsPlacedProperty{"squad/placed"};
        /// On each slot: whether it is one of the first slots, as many as the squad needs.
        static inline const Bindings::NameId SlotIsNeededProperty{"item/is-needed"};
    };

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
    int _waveNumber;

private:
    void OnSelect(const HangarRobotModel& robot);
    void OnClearSlot(int index);
    void RefreshSelectedRobots();
    void RefreshAllRobots();
    void RefreshRobotsInfo();
    void RefreshNeeds();

    HangarStorage& _hangarStorage;
    Bindings::NameId _powerKey;
    ItemList _allRobots;
    ItemList _selectedRobots;
    std::vector<std::shared_ptr<RobotItemPresenter>> _allRobotsPresenters;
    std::vector<std::shared_ptr<RobotSlotPresenter>> _slotPresenters;
    std::vector<std::shared_ptr<Bindings::IViewModel>> _slotItems;
};

/// The squad for a Skirmish, which starts as it was last time, and who fights whom.
class MatchSelectRobotsScreenPresenter final : public SquadPresenter {
public:
    struct Properties : SquadPresenter::Properties {
        static inline const Bindings::NameId PlayerPowerProperty{"player/power"};
        static inline const Bindings::NameId PlayerLevelProperty{"player/level"};
        static inline const Bindings::NameId PlayerNameProperty{"player/name"};
        static inline const Bindings::NameId EnemyPowerProperty{"enemy/power"};
        static inline const Bindings::NameId EnemyNameProperty{"enemy/name"};
        static inline const Bindings::NameId EnemyLevelProperty{"enemy/level"};
        static inline const Bindings::NameId ModeProperty{"mode"};
    };

    MatchSelectRobotsScreenPresenter(IKernel& kernel, Bindings::IViewModel& viewModel, int waveNumber);

private:
    void FillOpponentsData();
};

/// The squad for any other mode, which starts empty.
class SelectRobotScreenPresenter final : public SquadPresenter {
public:
    struct Properties : SquadPresenter::Properties {
        static inline const Bindings::NameId TotalPowerProperty{"total-power"};
        static inline const Bindings::NameId OpenEnemyPanelProperty{"open-enemy-panel"};
        static inline const Bindings::NameId OnLeaveProperty{"on-leave"};
        static inline const Bindings::NameId OnShowEnemyProperty{"on-show-enemy"};
        static inline const Bindings::NameId OnHideEnemyProperty{"on-hide-enemy"};
        static inline const Bindings::NameId OnFightProperty{"on-fight"};
        static inline const Bindings::NameId OnShowTechInfoProperty{"on-show-tech-info"};
    };

    SelectRobotScreenPresenter(IKernel& kernel, Bindings::IViewModel& viewModel, int waveNumber);

private:
    void OnShowRobotInfo(const HangarRobotModel& robot);
    void LeaveBattle();
    void ShowEnemy() { _openEnemyPanel->SetValue(true); }
    void HideEnemy() { _openEnemyPanel->SetValue(false); }
    void GoFight();
    void ShowTechInfo();

    Bindings::BooleanProperty _openEnemyPanel;
};

}  // namespace Korvath::App
