#pragma once

#include <vector>

#include "app/hangar/hangar_storage.h"
#include "app/ui/base/reactive_presenter.h"
#include "app/ui/base/screens.h"

// Both close by asking for the default screen, of which the battle scene has none.
namespace Korvath::App {

class BattleParametersService;
class BattleRobotStateStorage;
class IBattleCatalogService;

/// A robot's tile, with what the earlier waves have left of it.
class SelectRobotPopupItemPresenter final : public ReactivePresenter {
public:
    static inline const Bindings::NameId IsSelectedId{"item/is-selected"};
    static inline const Bindings::NameId IsDeadId{"item/is-dead"};
    static inline const Bindings::NameId DurabilityCurrentId{"item/durability-current"};
    static inline const Bindings::NameId DurabilityMaxId{"item/durability-max"};
    static inline const Bindings::NameId DurabilityRationId{"item/durability-ratio"};

    SelectRobotPopupItemPresenter(std::shared_ptr<Bindings::IViewModel> item, HangarRobotPtr robot);

    void SetDurability(float current, float max);
    void SetIsSelected(bool isSelected);
    void SetIsDead(bool isDead);

private:
    std::shared_ptr<Bindings::IViewModel> _viewModel;
};

/// Lets the player choose which robots of a Gauntlet squad enter the next wave.
class SelectRobotBattleScreen final : public AbstractScreen {
public:
    static constexpr int RobotsMinAmount = 1;

    struct Properties {
        static inline const Bindings::NameId CloseId{"on-close"};
        static inline const Bindings::NameId SelectId{"on-select"};
        static inline const Bindings::NameId ItemsId{"items"};
        static inline const Bindings::NameId IsReadyId{"is-ready"};
        static inline const Bindings::NameId EnemyOnShowId{"enemy/on-show"};
        static inline const Bindings::NameId EnemyIsOpenedId{"enemy/is-opened"};
    };

    void Read(Engine::Field& data) override;

private:
    /// A slot of the squad whose robot is in the hangar.
    struct Candidate {
        int Slot;
        int Level;
        HangarRobotPtr Robot;
    };

    void OnAttached() override;
    void Fill();
    void CreateList();
    void FillItem(const Candidate& candidate, const std::shared_ptr<Bindings::IViewModel>& item);

    [[nodiscard]] int RobotsMaxAmount() const;
    [[nodiscard]] bool SelectionIsReady() const;
    void ShowReadiness();
    void OnElementClick(int slot, SelectRobotPopupItemPresenter& item);
    void OnShowRobotInfo(const std::string& robotId, int level);
    void ToggleEnemyPanel();
    void FillRobotsToSpawn();
    void Close() { Forget(Screens().ShowDefault()); }

    Engine::Ref<Bindings::ViewModel> _enemyPanelViewModel;
    BattleParametersService* _battleParametersService = nullptr;
    HangarStorage* _hangarStorage = nullptr;
    /// What the earlier waves have left of the squad.
    const BattleRobotStateStorage* _robotStageStorage = nullptr;
    const IBattleCatalogService* _battleCatalogService = nullptr;
    /// Slots of the squad, in the order in which they were chosen.
    std::vector<int> _selectedIndexes;
    std::vector<Candidate> _robotModels;
    std::vector<SelectRobotPopupItemPresenter*> _itemPresenters;
};

/// Shows both sides while the player arranges the robots. Its button tells the server, and then starts the wave.
class BattleFormationScreen final : public AbstractScreen {
public:
    struct Properties {
        static inline const Bindings::NameId GoToBattleId{"go-to-battle"};
        static inline const Bindings::NameId EnemyOnShowId{"enemy/on-show"};
        static inline const Bindings::NameId PlayerPowerProperty{"player/power"};
        static inline const Bindings::NameId PlayerLevelProperty{"player/level"};
        static inline const Bindings::NameId PlayerNameProperty{"player/name"};
        static inline const Bindings::NameId EnemyPowerProperty{"enemy/power"};
        static inline const Bindings::NameId EnemyNameProperty{"enemy/name"};
        static inline const Bindings::NameId EnemyLevelProperty{"enemy/level"};
    };

private:
    void OnAttached() override;
    void FillOpponentsData();
    void OnShowEnemy();
    Task<> GoToBattle();

    bool _isStarting = false;
};

}  // namespace Korvath::App
