/*
 * Drives a hangar screen with a list of the player's robots and a panel for one of them. A tap on
 * a tile hands its robot to the panel's presenter, which writes level, power, price, stats and
 * module slots into its own view model, and then the panel is made visible. Changes in
 * HangarStorage come in by two subscriptions: the screen refreshes the tiles, and the panel's
 * presenter refreshes itself. Upgrades and module choices start from the panel but are carried out
 * by UpgradeService and SelectModulePopup, so the panel never edits the robot directly.
 */
#include "app/ui/hangar/draft_hangar.h"

#include "app/hangar/hangar_services.h"
#include "app/match/battle_catalog.h"
#include "app/ui/hangar/hangar_utils.h"
#include "app/ui/hangar/select_module_popup.h"
#include "app/ui/robots/robot_stat.h"
#include "engine/scene/field.h"
#include "platform/text.h"

namespace Korvath::App {

using namespace Bindings;

DraftRobotInfoPresenter::DraftRobotInfoPresenter(IViewModel& viewModel, IKernel& kernel)
    : _viewModel(viewModel),
      _kernel(kernel),
      _stats(viewModel, Properties::StatsProperty, Lifetime()),
      _slots(viewModel, Properties::SlotsProperty, Lifetime()) {
    Lifetime().Retain(GetEvent(viewModel, Properties::UpgradeOnClickProperty), [this] { Upgrade(); });
    // The panel subscribes for itself, so it follows the storage without a call from the screen.
    Lifetime().Retain(kernel.Locate<HangarStorage>(), [this] { Refresh(); });
}

void DraftRobotInfoPresenter::FillRobotData(HangarRobotPtr robot) {
    _robotModel = std::move(robot);
    Refresh();
}

void DraftRobotInfoPresenter::Refresh() {
    // No robot is set until the first tile is tapped, yet the storage may report a change before
    // that.
    if (!_robotModel) {
        return;
    }
    // Definition and level are read anew each time, because an upgrade changes the level of the
    // robot that is already held.
    const auto& definition = _kernel.Locate<IBattleCatalogService>().GetRobotDefinition(_robotModel->BlueprintId());
    const int level = _robotModel->Level();
    GetString(_viewModel, Properties::RobotIdProperty)->SetValue(_robotModel->BlueprintId());
    GetString(_viewModel, Properties::RobotTechnologyProperty)->SetValue(Text::ToLower(definition.technology));
    GetString(_viewModel, Properties::RobotTypeProperty)->SetValue(Text::ToLower(definition.type));
    GetInteger(_viewModel, Properties::RobotLevelProperty)->SetValue(level);
    GetInteger(_viewModel, Properties::RobotPowerProperty)->SetValue(definition.GetPower(level));
    GetString(_viewModel, Properties::RobotRarityProperty)->SetValue(definition.rarity);

    const auto price = _kernel.Locate<UpgradeService>().GetUpgradePrice(*_robotModel);
    GetBoolean(_viewModel, Properties::UpgradeIsVisibleProperty)->SetValue(true);
    // Without a price the amount is 0 and the currency is empty, which also clears what the
    // previous robot left there.
    GetInteger(_viewModel, Properties::UpgradePriceAmountProperty)->SetValue(price ? price->Amount : 0);
    GetString(_viewModel, Properties::UpgradePriceCurrencyProperty)->SetValue(price ? price->Currency.Name() : "");

    FillStats(definition, level);
    RefreshSlots(definition);
}

void DraftRobotInfoPresenter::FillStats(const Battle::RobotDefinition& definition, int level) {
    using enum RobotStatType;
    // The collection is emptied and refilled in place, and Notify comes once at the end, after the
    // last stat is in. The order of the types in the loop is the order of the rows.
    Clear(*_stats);
    for (const auto type : {Durability, AttackDamage, FireRate, Speed, Armor, ArmorPiercing, FireRange}) {
        AddStat(*_stats, type, RobotStat::ValueOf(type, definition, level));
    }
    _stats->Notify();
}

void DraftRobotInfoPresenter::AddStat(IMutableCollection& collection, RobotStatType type, float value) {
    RobotStat::AddStat(collection, type, value);
}

void DraftRobotInfoPresenter::RefreshSlots(const Battle::RobotDefinition& definition) {
    const auto& settings = _kernel.RequireProperty<ReactiveCatalog>()->Catalog().Settings;
    // If the settings carry no unlock levels, the list is empty and each slot gets unlock level 0.
    const auto unlockLevels = settings.RobotsModuleSlotUnlockLevels().value_or(std::vector<int>());
    const auto itemIds = _robotModel->ModuleSlots();

    // The perk comes first and keeps the default SlotIndex of -1, so module slot 0 is the second
    // item of the list.
    std::vector<SlotViewData> slots{{.AbilityId = definition.perk, .IsPerk = true}};
    // The settings decide how many slots are shown, not the robot. With 3 slots, unlock levels {1,
    // 5}, module slots {-1, 7} and a robot at level 3, slot 0 is open and empty, slot 1 is filled
    // but locked because 3 < 5, and slot 2 is locked because the robot has no such entry, with 0
    // as its unlock level.
    for (int index = 0; index < settings.RobotsModuleSlotAmount(); ++index) {
        const int unlockLevel = index < std::ssize(unlockLevels) ? unlockLevels[index] : 0;
        const bool exists = index < std::ssize(itemIds);
        // A negative item id marks a slot with nothing in it. ModuleAbilities is read at the same
        // index without a check of its own, so it must be at least as long as ModuleSlots.
        slots.push_back({.IsEmpty = !exists || itemIds[index] < 0,
                         .IsLocked = !exists || _robotModel->Level() < unlockLevel,
                         .UnlockLevel = unlockLevel,
                         .AbilityId = exists ? _robotModel->ModuleAbilities()[index] : "",
                         .SlotIndex = index});
    }
    FillSlotsData(slots);
}

void DraftRobotInfoPresenter::FillSlotsData(const std::vector<SlotViewData>& slots) {
    // A slot's tap must not outlive the slot: the next refresh makes it anew.
    _items.Release();
    _slots.Show(slots, [this](const SlotViewData& slot, IViewModel& item) {
        // A slot can be both empty and locked in the data, but the view is told of the lock alone,
        // so the two flags are never true together.
        GetBoolean(item, Properties::SlotIsEmptyProperty)->SetValue(slot.IsEmpty && !slot.IsLocked);
        GetBoolean(item, Properties::SlotIsLockedProperty)->SetValue(slot.IsLocked);
        GetInteger(item, Properties::SlotUnlockLevelProperty)->SetValue(slot.UnlockLevel);
        GetString(item, Properties::SlotAbilityIdProperty)->SetValue(Text::ToLower(slot.AbilityId));
        GetBoolean(item, Properties::SlotIsPerkProperty)->SetValue(slot.IsPerk);
        // The slot is captured by value, since the vector it comes from is a local of RefreshSlots
        // and is gone before a tap.
        _items.Retain(GetEvent(item, Properties::SlotOnClickProperty), [this, slot] { OnSlotClick(slot); });
        GetString(item, Properties::SlotAbilityDescriptionProperty)
            ->SetValue(HangarUtils::DescribeAbility(_kernel, slot.AbilityId, _robotModel->Level()));
    });
}

void DraftRobotInfoPresenter::OnSlotClick(const SlotViewData& slot) {
    // The perk has no module to choose and a locked slot takes none, so taps on them do nothing.
    if (!slot.IsPerk && !slot.IsLocked && _robotModel) {
        SelectModulePopup::Open(_kernel, *_robotModel, slot.SlotIndex);
    }
}

void DraftRobotInfoPresenter::Upgrade() {
    if (_robotModel) {
        // The result is not applied here. RunCommand shows a failure in the error popup, and a
        // success reaches the panel through the storage subscription.
        HangarUtils::RunCommand(_kernel, _kernel.Locate<UpgradeService>().UpgradeRobot(_robotModel->BlueprintId()));
    }
}

DraftHangarScreenPresenter::DraftHangarScreenPresenter(IKernel& kernel, IViewModel& viewModel,
                                                       IViewModel& robotInfoViewModel)
    : _isRobotInfoVisible(GetBoolean(viewModel, Properties::IsRobotInfoVisibleProperty)),
      _robotInfoPresenter(robotInfoViewModel, kernel) {
    Lifetime().Retain(GetEvent(viewModel, Properties::HideRobotInfoProperty), [this] { HideRobotInfo(); });
    // The taps set up here use the panel's presenter, which the initializer list has already
    // built.
    FillAll(kernel, viewModel);
}

void DraftHangarScreenPresenter::FillAll(IKernel& kernel, IViewModel& viewModel) {
    ItemList(viewModel, Properties::AllRobotsProperty, Lifetime())
        .ShowShared(kernel.Locate<HangarStorage>().Robots(), [this](const auto& entry, const auto& item) {
            const auto& robot = entry.second;
            // The tile is kept twice: in the vector for later refreshes, and in this presenter's
            // lifetime for its disposal.
            _allRobotsPresenters.push_back(DisposeWith(std::make_shared<RobotItemPresenter>(item, robot), Lifetime()));
            // The tap holds the robot itself and not its position in the list, so it does not
            // depend on the order of the storage.
            Lifetime().Retain(GetEvent(*item, RobotItemPresenter::Properties::OnClickProperty),
                              [this, robot] { ShowRobotInfo(robot); });
        });
}

void DraftHangarScreenPresenter::Refresh() {
    // Only tiles that already exist are updated; a robot gained later gets no tile until the
    // presenter is built again.
    for (const auto& tile : _allRobotsPresenters) {
        tile->Refresh();
    }
}

void DraftHangarScreenPresenter::ShowRobotInfo(HangarRobotPtr robot) {
    // The panel is filled before it is shown, so that it does not appear with the previous robot's
    // data.
    _robotInfoPresenter.FillRobotData(std::move(robot));
    _isRobotInfoVisible->SetValue(true);
}

void DraftHangarScreen::Read(Engine::Field& data) {
    AbstractScreen::Read(data);
    data.Require("robotInfoViewModel", _robotInfoViewModel);
}

void DraftHangarScreen::OnAttached() {
    // The presenter must exist before the storage subscription below, whose callback goes through
    // this pointer. It also needs the view model that Read has set.
    _presenter = &Present<DraftHangarScreenPresenter>(Kernel(), Model(), *_robotInfoViewModel);
    On(Properties::OnLeaveProperty, [this] { GoBack(); });
    Lifetime().Retain(Kernel().Locate<HangarStorage>(), [this] { RefreshRobotData(); });
}

void DraftHangarScreen::GoBack() {
    Forget(Screens().ShowPrevious());
}

void DraftHangarScreen::RefreshRobotData() {
    _presenter->Refresh();
}

}  // namespace Korvath::App
