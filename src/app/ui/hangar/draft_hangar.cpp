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
      _stats(viewModel, "robot/stats", Lifetime()),
      _slots(viewModel, "robot/slots", Lifetime()) {
    Lifetime().Retain(GetEvent(viewModel, "robot/upgrade/on-click"), [this] { Upgrade(); });
    Lifetime().Retain(kernel.Locate<HangarStorage>(), [this] { Refresh(); });
}

void DraftRobotInfoPresenter::FillRobotData(HangarRobotPtr robot) {
    _robotModel = std::move(robot);
    Refresh();
}

void DraftRobotInfoPresenter::Refresh() {
    using enum RobotStatType;
    if (!_robotModel) {
        return;
    }
    const auto& definition = _kernel.Locate<IBattleCatalogService>().GetRobotDefinition(_robotModel->BlueprintId());
    const int level = _robotModel->Level();
    GetString(_viewModel, "robot/id")->SetValue(_robotModel->BlueprintId());
    GetString(_viewModel, "robot/technology")->SetValue(Text::ToLower(definition.technology));
    GetString(_viewModel, "robot/type")->SetValue(Text::ToLower(definition.type));
    GetInteger(_viewModel, "robot/level")->SetValue(level);
    GetInteger(_viewModel, "robot/power")->SetValue(definition.GetPower(level));
    GetString(_viewModel, "robot/rarity")->SetValue(definition.rarity);

    const auto price = _kernel.Locate<UpgradeService>().GetUpgradePrice(*_robotModel);
    GetBoolean(_viewModel, "robot/upgrade/is-visible")->SetValue(true);
    GetInteger(_viewModel, "robot/upgrade/price-amount")->SetValue(price ? price->Amount : 0);
    GetString(_viewModel, "robot/upgrade/price-currency")->SetValue(price ? price->Currency.Name() : "");

    RobotStat::Show(*_stats, {Durability, AttackDamage, FireRate, Speed, Armor, ArmorPiercing, FireRange}, definition,
                    level);
    _items.Release();
    _slots.Show(SlotsOf(definition), [this](const SlotViewData& slot, IViewModel& item) { FillSlot(slot, item); });
}

std::vector<DraftRobotInfoPresenter::SlotViewData> DraftRobotInfoPresenter::SlotsOf(
    const Battle::RobotDefinition& definition) const {
    const auto& settings = _kernel.RequireProperty<ReactiveCatalog>()->Catalog().Settings;
    const auto unlockLevels = settings.RobotsModuleSlotUnlockLevels().value_or(std::vector<int>());
    const auto itemIds = _robotModel->ModuleSlots();

    std::vector<SlotViewData> slots{{.AbilityId = definition.perk, .IsPerk = true}};
    for (int index = 0; index < settings.RobotsModuleSlotAmount(); ++index) {
        const int unlockLevel = index < std::ssize(unlockLevels) ? unlockLevels[index] : 0;
        const bool exists = index < std::ssize(itemIds);
        slots.push_back({.IsEmpty = !exists || itemIds[index] < 0,
                         .IsLocked = !exists || _robotModel->Level() < unlockLevel,
                         .UnlockLevel = unlockLevel,
                         .AbilityId = exists ? _robotModel->ModuleAbilities()[index] : "",
                         .SlotIndex = index});
    }
    return slots;
}

void DraftRobotInfoPresenter::FillSlot(const SlotViewData& slot, IViewModel& item) {
    GetBoolean(item, "slot/is-empty")->SetValue(slot.IsEmpty && !slot.IsLocked);
    GetBoolean(item, "slot/is-locked")->SetValue(slot.IsLocked);
    GetInteger(item, "slot/unlock-level")->SetValue(slot.UnlockLevel);
    GetString(item, "slot/ability-id")->SetValue(Text::ToLower(slot.AbilityId));
    GetBoolean(item, "slot/is-perk")->SetValue(slot.IsPerk);
    GetString(item, "slot/ability-description")
        ->SetValue(HangarUtils::DescribeAbility(_kernel, slot.AbilityId, _robotModel->Level()));
    if (!slot.IsPerk && !slot.IsLocked) {
        _items.Retain(GetEvent(item, "slot/on-click"),
                      [this, index = slot.SlotIndex] { SelectModulePopup::Open(_kernel, *_robotModel, index); });
    }
}

void DraftRobotInfoPresenter::Upgrade() {
    if (_robotModel) {
        HangarUtils::RunCommand(_kernel, _kernel.Locate<UpgradeService>().UpgradeRobot(_robotModel->BlueprintId()));
    }
}

DraftHangarScreenPresenter::DraftHangarScreenPresenter(IKernel& kernel, IViewModel& viewModel,
                                                       IViewModel& robotInfoViewModel)
    : _isRobotInfoVisible(GetBoolean(viewModel, "is-robot-info-visible")),
      _robotInfoPresenter(robotInfoViewModel, kernel) {
    Lifetime().Retain(GetEvent(viewModel, "hide-robot-info"), [this] { _isRobotInfoVisible->SetValue(false); });
    ItemList(viewModel, "all-robots", Lifetime())
        .ShowShared(kernel.Locate<HangarStorage>().Robots(), [this](const auto& entry, const auto& item) {
            const auto& robot = entry.second;
            _allRobotsPresenters.push_back(DisposeWith(std::make_shared<RobotItemPresenter>(item, robot), Lifetime()));
            Lifetime().Retain(GetEvent(*item, RobotItemPresenter::OnClickKey), [this, robot] { ShowRobotInfo(robot); });
        });
}

void DraftHangarScreenPresenter::Refresh() {
    for (const auto& tile : _allRobotsPresenters) {
        tile->Refresh();
    }
}

void DraftHangarScreenPresenter::ShowRobotInfo(HangarRobotPtr robot) {
    _robotInfoPresenter.FillRobotData(std::move(robot));
    _isRobotInfoVisible->SetValue(true);
}

void DraftHangarScreen::Read(Engine::Field& data) {
    AbstractScreen::Read(data);
    data.Require("robotInfoViewModel", _robotInfoViewModel);
}

void DraftHangarScreen::OnAttached() {
    auto& presenter = Present<DraftHangarScreenPresenter>(Kernel(), Model(), *_robotInfoViewModel);
    On("on-leave", [this] { Forget(Screens().ShowPrevious()); });
    Lifetime().Retain(Kernel().Locate<HangarStorage>(), [&presenter] { presenter.Refresh(); });
}

}  // namespace Korvath::App
