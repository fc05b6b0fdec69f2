/*
 * Declares four presenters that bind a robot to its page: identity and power, tabs and full
 * statistics, perk and modules, and the upgrade panel. Each lists its bindings in a nested
 * Properties struct and keeps the view model by reference, so the view model has to outlive it.
 * The details and upgrade presenters take the selected robot from the hangar service and fill
 * themselves when constructed; the other two show no robot until one is passed to FillRobotData.
 * That method exists on all four, and is the one to call again after a change.
 */
#pragma once

#include "app/hangar/hangar_view_data.h"
#include "app/ui/base/hints.h"
#include "app/ui/base/item_list.h"
#include "app/ui/base/reactive_presenter.h"

// The parts of a robot's page. They share its view model, and are refilled by their owner when the player changes.
namespace Korvath::App {

// Named only as a reference parameter here, so this header does not have to include the popups.
class IPopupService;

/// Who a robot is, its power, and its three main statistics.
class RobotCommonInfoPresenter final : public ReactivePresenter {
public:
    struct Properties {
        // These strings are the names that a view binds to, so renaming one here means renaming it
        // in the views too.
        static inline const Bindings::NameId RobotIdProperty{"robot/id"};
        static inline const Bindings::NameId RobotLevelProperty{"robot/level"};
        static inline const Bindings::NameId RobotClassProperty{"robot/class"};
        static inline const Bindings::NameId RobotTechnologyProperty{"robot/technology"};
        static inline const Bindings::NameId RobotPowerProperty{"robot/power"};
        static inline const Bindings::NameId StatsShortProperty{"robot/stats-short"};
    };

    explicit RobotCommonInfoPresenter(Bindings::IViewModel& viewModel);

    void FillRobotData(const HangarRobotViewDataModel& robot);
    // For a robot known by its definition alone, at a level the caller chooses. The other overload
    // ends up here as well.
    void FillRobotData(const Battle::RobotDefinition& definition, int level);

private:
    void FillStatsShortList(const Battle::RobotDefinition& definition, int level);

    Bindings::IViewModel& _viewModel;
    // The rows under StatsShortProperty; every FillRobotData shows them anew.
    ItemList _stats;
};

/// `Equip` is never offered.
KORVATH_ENUM(RobotDetailsTab, About, Params, Abilities, Equip);

/// The tabs of the details panel, and all statistics of the selected robot.
class RobotDetailsPresenter final : public ReactivePresenter {
public:
    using RobotDetailsTab = App::RobotDetailsTab;

    struct Properties {
        static inline const Bindings::NameId TabsProperty{"tabs"};
        static inline const Bindings::NameId TabIdStringProperty{"tab/id-string"};
        // The value to compare with SelectedTabProperty. TabIdStringProperty carries the same tab
        // as a lowercased name.
        static inline const Bindings::NameId TabIdProperty{"tab/id"};
        static inline const Bindings::NameId TabOnClickProperty{"tab/on-click"};
        // Written only by OnTabClick. The constructor leaves it alone, so this presenter selects
        // no tab until one is tapped or GoToTab is called.
        static inline const Bindings::NameId SelectedTabProperty{"selected-tab"};
        static inline const Bindings::NameId OnTechnologyClickProperty{"on-technology-click"};
        static inline const Bindings::NameId OnClassClickProperty{"on-class-click"};
        static inline const Bindings::NameId StatsFullProperty{"robot/stats-full"};
    };

    RobotDetailsPresenter(Bindings::IViewModel& viewModel, HangarViewDataService& hangar, IPopupService& popups);

    void OnTabClick(RobotDetailsTab tab);
    // Selects a tab from code along the same path as a tap, so both leave the view in the same
    // state.
    void GoToTab(RobotDetailsTab tab) { OnTabClick(tab); }
    void FillStatsFullList();
    // The tabs do not depend on the robot, so a refill touches the statistics alone.
    void FillRobotData() { FillStatsFullList(); }

private:
    void FillTabs();

    Bindings::IViewModel& _viewModel;
    // Must outlive the presenter, which asks it for the selected robot at each fill.
    HangarViewDataService& _hangar;
    ItemList _stats;
};

/// A robot's perk and module slots.
class RobotModuleDetailPresenter final : public ReactivePresenter {
public:
    struct Properties {
        static inline const Bindings::NameId PerkIdProperty{"robot/perk-id"};
        static inline const Bindings::NameId PerkDescProperty{"robot/perk-desc"};
        static inline const Bindings::NameId PerkOnInfoClickProperty{"robot/perk-on-info-click"};
        static inline const Bindings::NameId ModuleSlotsProperty{"robot/module-slots"};
        static inline const Bindings::NameId SlotAbilityIdProperty{"robot/slot/ability-id"};
        static inline const Bindings::NameId SlotIsEmptyProperty{"robot/slot/is-empty"};
        static inline const Bindings::NameId SlotIsLockedProperty{"robot/slot/is-locked"};
        static inline const Bindings::NameId SlotAbilityDescProperty{"robot/slot/ability-desc"};
        static inline const Bindings::NameId SlotLockLevelProperty{"robot/slot/lock-level"};
        static inline const Bindings::NameId SlotOnInfoClickProperty{"robot/slot/on-info-click"};
        static inline const Bindings::NameId SlotOnChangeClickProperty{"robot/slot/on-change-click"};
        static inline const Bindings::NameId SlotOnClearClickProperty{"robot/slot/on-clear-click"};
        // Whether the slot has a module to offer besides the one fitted. It is false for a robot
        // without a model, and wherever the kernel has no hangar service.
        static inline const Bindings::NameId SlotHasModulesProperty{"robot/slot/has-modules"};
    };

    /// Without hint content, the info buttons do nothing.
    RobotModuleDetailPresenter(Bindings::IViewModel& viewModel, IKernel& kernel,
                               Engine::Ref<SimpleInfoHintContent> hintContent);

    void FillAbilitiesList(const HangarRobotViewDataModel& robot);
    void FillRobotData(const HangarRobotViewDataModel& robot) { FillAbilitiesList(robot); }

private:
    // The perk and slot handlers capture this, so they are dropped as soon as the presenter is
    // disposed, and not only when the object is destroyed.
    void OnDisposed() override { _items.Release(); }
    void FillPerk(const Battle::RobotDefinition& definition, int level);
    void FillModules(const HangarRobotViewDataModel& robot, int level);
    // The index counts from 0 and picks the slot out of the robot's ModuleSlots; the item is the
    // view of that same slot.
    void FillSlot(Bindings::IViewModel& item, const HangarRobotViewDataModel& robot, int index, int level);
    /// Empty for an empty id.
    [[nodiscard]] std::string FillAbilityDescription(const std::string& abilityId, int level) const;
    void FillHintContent(const std::string& text);
    void OnChangeClick(const HangarRobotPtr& robot, int slotIndex);
    void OnClearClick(const HangarRobotPtr& robot, int slotIndex);

    Bindings::IViewModel& _viewModel;
    IKernel& _kernel;
    // May be null, so FillHintContent tests it before use.
    Engine::Ref<SimpleInfoHintContent> _hintContent;
    ItemList _slots;
    // Handlers for the perk and the slots now on show. They are kept apart from Lifetime() so that
    // a refill can replace them while the presenter lives on.
    Bindings::DisposableCollection _items;
};

/// What the selected robot's next level costs and brings, and the button that buys it.
class RobotUpgradePresenter final : public ReactivePresenter {
public:
    /// The localization key of a stat's description.
    static constexpr const char* StatDescPattern = "stat/{0}/desc";

    struct Properties {
        static inline const Bindings::NameId PriceAmountProperty{"upgrade/price-amount"};
        static inline const Bindings::NameId IsMaxLevelProperty{"upgrade/is-max-level"};
        static inline const Bindings::NameId IsLockedProperty{"upgrade/is-locked"};
        static inline const Bindings::NameId LockPlayerLevelProperty{"upgrade/lock-player-level"};
        static inline const Bindings::NameId OnClickProperty{"upgrade/on-click"};
        static inline const Bindings::NameId NextLevelProperty{"upgrade/next-level"};
        static inline const Bindings::NameId NextLevelPowerProperty{"upgrade/next-level-power"};
        static inline const Bindings::NameId ScaledStatsProperty{"upgrade/scaled-stats"};
        static inline const Bindings::NameId StatOnInfoClickProperty{"stat/on-info-click"};
        // The one property here that is fetched as optional, so a view may leave it out.
        static inline const Bindings::NameId BusyProperty{"upgrade/busy"};
    };

    RobotUpgradePresenter(Bindings::IViewModel& viewModel, IKernel& kernel,
                          Engine::Ref<SimpleInfoHintContent> hintContent);

    // Reads the selected robot again and rewrites the whole panel: price, locks, next level and
    // statistics. The constructor calls it too.
    void FillRobotData();

private:
    void OnDisposed() override { _items.Release(); }
    void Fill();
    // The flag is passed on from Fill, so the statistics and the rest of the panel agree on
    // whether there is a next level.
    void FillStats(bool isMaxLevel);
    void OnInfoClick(const std::string& statId);
    void Upgrade();
    /// Keeps a second tap from buying twice, where the view has the flag.
    void SetLockState(bool isLocked);

    Bindings::IViewModel& _viewModel;
    IKernel& _kernel;
    Engine::Ref<SimpleInfoHintContent> _hintContent;
    // The selected robot as it was at the last FillRobotData, held by value.
    HangarRobotViewDataModel _robot;
    ItemList _stats;
    // One info handler for each statistics row. The handler of the upgrade button is not among
    // them.
    Bindings::DisposableCollection _items;
};

}  // namespace Korvath::App
