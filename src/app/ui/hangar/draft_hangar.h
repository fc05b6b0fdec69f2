/*
 * Declares a simple hangar screen in three layers. The screen reads the panel's view model from
 * its data, builds the list presenter on attach and passes storage changes on to it. The list
 * presenter owns the tiles and, as a direct member, the panel's presenter, to which it hands the
 * tapped robot. Each presenter writes to its view model through the names in its Properties, and
 * whatever is not bound to a Lifetime is let go in OnDisposed.
 */
#pragma once

#include "app/ui/base/screens.h"
#include "app/ui/robots/robot_stat.h"
#include "app/ui/robots/robot_tiles.h"

namespace Korvath::App {

/// The draft hangar's panel. It follows the robot that it was last given.
class DraftRobotInfoPresenter final : public ReactivePresenter {
public:
    // The "robot/" names are looked up on the panel's view model, the "slot/" names on each item
    // of the list under SlotsProperty. The strings are the lookup keys, so the view has to use the
    // same ones.
    struct Properties {
        static inline const Bindings::NameId RobotIdProperty{"robot/id"};
        static inline const Bindings::NameId RobotTechnologyProperty{"robot/technology"};
        static inline const Bindings::NameId RobotTypeProperty{"robot/type"};
        static inline const Bindings::NameId RobotLevelProperty{"robot/level"};
        static inline const Bindings::NameId RobotPowerProperty{"robot/power"};
        static inline const Bindings::NameId RobotRarityProperty{"robot/rarity"};
        static inline const Bindings::NameId StatsProperty{"robot/stats"};
        static inline const Bindings::NameId UpgradeIsVisibleProperty{"robot/upgrade/is-visible"};
        static inline const Bindings::NameId UpgradePriceAmountProperty{"robot/upgrade/price-amount"};
        static inline const Bindings::NameId UpgradePriceCurrencyProperty{"robot/upgrade/price-currency"};
        static inline const Bindings::NameId UpgradeOnClickProperty{"robot/upgrade/on-click"};
        static inline const Bindings::NameId SlotsProperty{"robot/slots"};
        static inline const Bindings::NameId SlotIsEmptyProperty{"slot/is-empty"};
        static inline const Bindings::NameId SlotIsLockedProperty{"slot/is-locked"};
        static inline const Bindings::NameId SlotUnlockLevelProperty{"slot/unlock-level"};
        static inline const Bindings::NameId SlotAbilityIdProperty{"slot/ability-id"};
        static inline const Bindings::NameId SlotIsPerkProperty{"slot/is-perk"};
        static inline const Bindings::NameId SlotAbilityDescriptionProperty{"slot/ability-description"};
        static inline const Bindings::NameId SlotOnClickProperty{"slot/on-click"};
    };

    DraftRobotInfoPresenter(Bindings::IViewModel& viewModel, IKernel& kernel);

    void FillRobotData(HangarRobotPtr robot);

private:
    // What one slot shows, worked out by RefreshSlots before any view model is touched. The
    // defaults suit the perk, which sets only AbilityId and IsPerk and is thus neither empty nor
    // locked.
    struct SlotViewData {
        bool IsEmpty = false;
        bool IsLocked = false;
        int UnlockLevel = 0;
        std::string AbilityId{};
        bool IsPerk = false;
        /// -1 for the perk.
        int SlotIndex = -1;
    };

    // The slot taps live outside Lifetime so that each refresh can drop them, which is why the
    // last ones have to be released here.
    void OnDisposed() override { _items.Release(); }
    void Refresh();
    void FillStats(const Battle::RobotDefinition& definition, int level);
    static void AddStat(Bindings::IMutableCollection& collection, RobotStatType type, float value);
    void RefreshSlots(const Battle::RobotDefinition& definition);
    void FillSlotsData(const std::vector<SlotViewData>& slots);
    void OnSlotClick(const SlotViewData& slot);
    void Upgrade();

    Bindings::IViewModel& _viewModel;
    IKernel& _kernel;
    // Null until the first FillRobotData. Hiding the panel does not reset it, so a hidden panel
    // goes on following its robot.
    HangarRobotPtr _robotModel;
    ItemList _stats;
    ItemList _slots;
    // The tap subscriptions of the slots now shown. They capture this presenter.
    Bindings::DisposableCollection _items;
};

/// Lists the robots that the player has when it is made, and opens the panel for one.
class DraftHangarScreenPresenter final : public ReactivePresenter {
public:
    struct Properties {
        static inline const Bindings::NameId AllRobotsProperty{"all-robots"};
        static inline const Bindings::NameId IsRobotInfoVisibleProperty{"is-robot-info-visible"};
        static inline const Bindings::NameId HideRobotInfoProperty{"hide-robot-info"};
    };

    DraftHangarScreenPresenter(IKernel& kernel, Bindings::IViewModel& viewModel,
                               Bindings::IViewModel& robotInfoViewModel);

    void Refresh();

private:
    // The panel's presenter is a plain member and not made through Present, so its disposal has to
    // be passed on by hand.
    void OnDisposed() override { _robotInfoPresenter.Dispose(); }
    void FillAll(IKernel& kernel, Bindings::IViewModel& viewModel);
    void ShowRobotInfo(HangarRobotPtr robot);
    void HideRobotInfo() { _isRobotInfoVisible->SetValue(false); }

    Bindings::BooleanProperty _isRobotInfoVisible;
    DraftRobotInfoPresenter _robotInfoPresenter;
    // One for each robot in the storage at construction; the vector does not change after that.
    std::vector<std::shared_ptr<RobotItemPresenter>> _allRobotsPresenters;
};

/// A simpler hangar: the player's robots, and everything about one of them on a single panel.
class DraftHangarScreen final : public AbstractScreen {
public:
    struct Properties {
        static inline const Bindings::NameId OnLeaveProperty{"on-leave"};
    };

    void Read(Engine::Field& data) override;

private:
    void OnAttached() override;
    void GoBack();
    void RefreshRobotData();

    // Not owned: Present returns a reference, and the screen keeps its address for
    // RefreshRobotData. Null until OnAttached.
    DraftHangarScreenPresenter* _presenter = nullptr;
    // Set by Read, which must therefore run before OnAttached dereferences it.
    Engine::Ref<Bindings::ViewModel> _robotInfoViewModel;
};

}  // namespace Korvath::App
