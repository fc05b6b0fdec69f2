#pragma once

#include <vector>

#include "app/hangar/hangar_storage.h"
#include "app/ui/base/reactive_presenter.h"
#include "app/ui/base/screens.h"

// Both close by asking for the default screen, of which the battle scene has none.
namespace Korvath::App {

/// A robot's tile, with what the earlier waves have left of it.
class SelectRobotPopupItemPresenter final : public ReactivePresenter {
public:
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

    void Read(Engine::Field& data) override;

private:
    /// A slot of the squad whose robot is in the hangar.
    struct Candidate {
        int Slot;
        int Level;
        HangarRobotPtr Robot;
    };

    void OnAttached() override;
    [[nodiscard]] std::vector<Candidate> CreateList() const;
    void FillItem(const Candidate& candidate, const std::shared_ptr<Bindings::IViewModel>& item);

    [[nodiscard]] int RobotsMaxAmount() const;
    void ShowReadiness();
    void OnElementClick(int slot, SelectRobotPopupItemPresenter& item);
    void OnShowRobotInfo(const std::string& robotId, int level);
    void ToggleEnemyPanel();
    void FillRobotsToSpawn();
    void Close() { Forget(Screens().ShowDefault()); }

    Engine::Ref<Bindings::ViewModel> _enemyPanelViewModel;
    /// Slots of the squad, in the order in which they were chosen.
    std::vector<int> _selectedIndexes;
};

/// Shows both sides while the player arranges the robots. Its button tells the server, and then starts the wave.
class BattleFormationScreen final : public AbstractScreen {
    void OnAttached() override;
    void FillOpponentsData();
    Task<> GoToBattle();

    bool _isStarting = false;
};

}  // namespace Korvath::App
