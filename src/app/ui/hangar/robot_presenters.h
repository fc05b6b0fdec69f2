#pragma once

#include "app/hangar/hangar_view_data.h"
#include "app/ui/base/hints.h"
#include "app/ui/base/item_list.h"
#include "app/ui/base/reactive_presenter.h"

// The parts of a robot's page. They share its view model, and are refilled by their owner when the player changes.
namespace Korvath::App {

class IPopupService;

/// Who a robot is, its power, and its three main statistics.
class RobotCommonInfoPresenter final : public ReactivePresenter {
public:
    explicit RobotCommonInfoPresenter(Bindings::IViewModel& viewModel);

    void FillRobotData(const HangarRobotViewDataModel& robot);
    void FillRobotData(const Battle::RobotDefinition& definition, int level);

private:
    Bindings::IViewModel& _viewModel;
    ItemList _stats;
};

/// `Equip` is never offered.
KORVATH_ENUM(RobotDetailsTab, About, Params, Abilities, Equip);

/// The tabs of the details panel, and all statistics of the selected robot.
class RobotDetailsPresenter final : public ReactivePresenter {
public:
    RobotDetailsPresenter(Bindings::IViewModel& viewModel, HangarViewDataService& hangar, IPopupService& popups);

    void GoToTab(RobotDetailsTab tab);
    void FillRobotData();

private:
    void FillTabs();

    Bindings::IViewModel& _viewModel;
    HangarViewDataService& _hangar;
    ItemList _stats;
};

/// A robot's perk and module slots.
class RobotModuleDetailPresenter final : public ReactivePresenter {
public:
    /// Without hint content, the info buttons do nothing.
    RobotModuleDetailPresenter(Bindings::IViewModel& viewModel, IKernel& kernel,
                               Engine::Ref<SimpleInfoHintContent> hintContent);

    void FillRobotData(const HangarRobotViewDataModel& robot);

private:
    void OnDisposed() override { _items.Release(); }
    void FillPerk(const Battle::RobotDefinition& definition, int level);
    void FillSlot(Bindings::IViewModel& item, const HangarRobotViewDataModel& robot, int index);
    void ExplainOn(const Bindings::EventProperty& click, const std::string& description);

    Bindings::IViewModel& _viewModel;
    IKernel& _kernel;
    Engine::Ref<SimpleInfoHintContent> _hintContent;
    ItemList _slots;
    Bindings::DisposableCollection _items;
};

/// What the selected robot's next level costs and brings, and the button that buys it.
class RobotUpgradePresenter final : public ReactivePresenter {
public:
    RobotUpgradePresenter(Bindings::IViewModel& viewModel, IKernel& kernel,
                          Engine::Ref<SimpleInfoHintContent> hintContent);

    void FillRobotData();

private:
    void OnDisposed() override { _items.Release(); }
    void FillStats(const Battle::RobotDefinition& definition, int level, int nextLevel);
    void OnInfoClick(const std::string& statId);
    void Upgrade();

    Bindings::IViewModel& _viewModel;
    IKernel& _kernel;
    Engine::Ref<SimpleInfoHintContent> _hintContent;
    std::string _robotId;
    ItemList _stats;
    Bindings::DisposableCollection _items;
};

}  // namespace Korvath::App
