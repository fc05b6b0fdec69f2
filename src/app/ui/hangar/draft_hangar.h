#pragma once

#include "app/ui/base/screens.h"
#include "app/ui/robots/robot_tiles.h"

namespace Korvath::App {

/// The draft hangar's panel. It follows the robot that it was last given.
class DraftRobotInfoPresenter final : public ReactivePresenter {
public:
    DraftRobotInfoPresenter(Bindings::IViewModel& viewModel, IKernel& kernel);

    void FillRobotData(HangarRobotPtr robot);

private:
    struct SlotViewData {
        bool IsEmpty = false;
        bool IsLocked = false;
        int UnlockLevel = 0;
        std::string AbilityId{};
        bool IsPerk = false;
        /// -1 for the perk.
        int SlotIndex = -1;
    };

    void OnDisposed() override { _items.Release(); }
    void Refresh();
    [[nodiscard]] std::vector<SlotViewData> SlotsOf(const Battle::RobotDefinition& definition) const;
    void FillSlot(const SlotViewData& slot, Bindings::IViewModel& item);
    void Upgrade();

    Bindings::IViewModel& _viewModel;
    IKernel& _kernel;
    HangarRobotPtr _robotModel;
    ItemList _stats;
    ItemList _slots;
    Bindings::DisposableCollection _items;
};

/// Lists the robots that the player has when it is made, and opens the panel for one.
class DraftHangarScreenPresenter final : public ReactivePresenter {
public:
    DraftHangarScreenPresenter(IKernel& kernel, Bindings::IViewModel& viewModel,
                               Bindings::IViewModel& robotInfoViewModel);

    void Refresh();

private:
    void OnDisposed() override { _robotInfoPresenter.Dispose(); }
    void ShowRobotInfo(HangarRobotPtr robot);

    Bindings::BooleanProperty _isRobotInfoVisible;
    DraftRobotInfoPresenter _robotInfoPresenter;
    std::vector<std::shared_ptr<RobotItemPresenter>> _allRobotsPresenters;
};

/// A simpler hangar: the player's robots, and everything about one of them on a single panel.
class DraftHangarScreen final : public AbstractScreen {
public:
    void Read(Engine::Field& data) override;

private:
    void OnAttached() override;

    Engine::Ref<Bindings::ViewModel> _robotInfoViewModel;
};

}  // namespace Korvath::App
