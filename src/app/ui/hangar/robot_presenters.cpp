#include "app/ui/hangar/robot_presenters.h"

#include "app/content/localization_service.h"
#include "app/hangar/hangar_services.h"
#include "app/ui/hangar/hangar_utils.h"
#include "app/ui/hangar/select_module_popup.h"
#include "app/ui/robots/robot_stat.h"
#include "platform/text.h"

namespace Korvath::App {

using namespace Bindings;
using namespace HangarUtils;

RobotCommonInfoPresenter::RobotCommonInfoPresenter(IViewModel& viewModel)
    : _viewModel(viewModel), _stats(viewModel, "robot/stats-short", Lifetime()) {}

void RobotCommonInfoPresenter::FillRobotData(const HangarRobotViewDataModel& robot) {
    FillRobotData(robot.RobotDefinition, LevelOf(robot));
}

void RobotCommonInfoPresenter::FillRobotData(const Battle::RobotDefinition& definition, int level) {
    using enum RobotStatType;
    GetString(_viewModel, "robot/id")->SetValue(definition.id);
    GetInteger(_viewModel, "robot/level")->SetValue(level);
    GetString(_viewModel, "robot/class")->SetValue(definition.type);
    GetString(_viewModel, "robot/technology")->SetValue(Text::ToLower(definition.technology));
    GetInteger(_viewModel, "robot/power")->SetValue(definition.GetPower(level));
    RobotStat::Show(*_stats, {Durability, AttackDamage, Armor}, definition, level);
}

RobotDetailsPresenter::RobotDetailsPresenter(IViewModel& viewModel, HangarViewDataService& hangar,
                                             IPopupService& popups)
    : _viewModel(viewModel), _hangar(hangar), _stats(viewModel, "robot/stats-full", Lifetime()) {
    Lifetime().Retain(GetEvent(viewModel, "on-technology-click"),
                      [&popups] { popups.Show(PopupDefinition::TechnologyTutor); });
    Lifetime().Retain(GetEvent(viewModel, "on-class-click"),
                      [&popups] { popups.Show(PopupDefinition::RobotClassInfo); });
    FillTabs();
    FillRobotData();
}

void RobotDetailsPresenter::GoToTab(RobotDetailsTab tab) {
    GetInteger(_viewModel, "selected-tab")->SetValue(static_cast<int>(tab));
}

void RobotDetailsPresenter::FillRobotData() {
    using enum RobotStatType;
    const auto& robot = _hangar.SelectedHangarRobot();
    RobotStat::Show(*_stats,
                    {Durability, AttackDamage, FireRate, CritChance, CritFactor, Speed, Armor, ArmorPiercing, Accuracy,
                     Deflection, DebuffEfficiency, DebuffDefence, FireRange},
                    robot.RobotDefinition, LevelOf(robot));
}

void RobotDetailsPresenter::FillTabs() {
    constexpr RobotDetailsTab tabs[] = {RobotDetailsTab::About, RobotDetailsTab::Params, RobotDetailsTab::Abilities};
    ItemList(_viewModel, "tabs", Lifetime()).Show(tabs, [this](RobotDetailsTab tab, IViewModel& item) {
        GetString(item, "tab/id-string")->SetValue(Text::ToLower(NameOf(tab)));
        GetInteger(item, "tab/id")->SetValue(static_cast<int>(tab));
        Lifetime().Retain(GetEvent(item, "tab/on-click"), [this, tab] { GoToTab(tab); });
    });
}

RobotModuleDetailPresenter::RobotModuleDetailPresenter(IViewModel& viewModel, IKernel& kernel,
                                                       Engine::Ref<SimpleInfoHintContent> hintContent)
    : _viewModel(viewModel),
      _kernel(kernel),
      _hintContent(std::move(hintContent)),
      _slots(viewModel, "robot/module-slots", Lifetime()) {}

void RobotModuleDetailPresenter::FillRobotData(const HangarRobotViewDataModel& robot) {
    _items.Release();
    FillPerk(robot.RobotDefinition, LevelOf(robot));
    int index = 0;
    _slots.Show(robot.ModuleSlots, [&](const auto&, IViewModel& item) { FillSlot(item, robot, index++); });
}

void RobotModuleDetailPresenter::FillPerk(const Battle::RobotDefinition& definition, int level) {
    const auto description = DescribeAbility(_kernel, definition.perk, level);
    GetString(_viewModel, "robot/perk-id")->SetValue(Text::ToLower(definition.perk));
    GetString(_viewModel, "robot/perk-desc")->SetValue(description);
    ExplainOn(GetEvent(_viewModel, "robot/perk-on-info-click"), description);
}

void RobotModuleDetailPresenter::FillSlot(IViewModel& item, const HangarRobotViewDataModel& robot, int index) {
    const auto& slot = robot.ModuleSlots[index];
    const auto& model = robot.RobotModel;
    const bool isFitted = !slot.AbilityId.empty();
    // The fitted module is one of those on offer. In a battle there is no hangar, and nothing is offered.
    const auto* hangar = _kernel.TryLocate<HangarViewDataService>();
    const auto offered = hangar && model ? std::ssize(hangar->GetAvailableModules(model->ItemId(), index).Modules) : 0;
    const auto description = DescribeAbility(_kernel, slot.AbilityId, LevelOf(robot));

    GetString(item, "robot/slot/ability-id")->SetValue(Text::ToLower(slot.AbilityId));
    GetBoolean(item, "robot/slot/is-locked")->SetValue(slot.IsLocked);
    GetInteger(item, "robot/slot/lock-level")->SetValue(slot.LockLevel);
    GetBoolean(item, "robot/slot/is-empty")->SetValue(!isFitted && !slot.IsLocked);
    GetBoolean(item, "robot/slot/has-modules")->SetValue(offered > (isFitted ? 1 : 0));
    GetString(item, "robot/slot/ability-desc")->SetValue(description);
    ExplainOn(GetEvent(item, "robot/slot/on-info-click"), description);
    if (model) {
        _items.Retain(GetEvent(item, "robot/slot/on-change-click"),
                      [this, model, index] { SelectModulePopup::Open(_kernel, *model, index); });
        _items.Retain(GetEvent(item, "robot/slot/on-clear-click"), [this, model, index] {
            RunCommand(_kernel, _kernel.Locate<ModuleService>().UnInstallModule(model->ItemId(), index));
        });
    }
}

void RobotModuleDetailPresenter::ExplainOn(const EventProperty& click, const std::string& description) {
    if (_hintContent) {
        _items.Retain(click, [this, description] { _hintContent->Show(_kernel, description, HintPosition::Right); });
    }
}

RobotUpgradePresenter::RobotUpgradePresenter(IViewModel& viewModel, IKernel& kernel,
                                             Engine::Ref<SimpleInfoHintContent> hintContent)
    : _viewModel(viewModel),
      _kernel(kernel),
      _hintContent(std::move(hintContent)),
      _stats(viewModel, "upgrade/scaled-stats", Lifetime()) {
    Lifetime().Retain(GetEvent(viewModel, "upgrade/on-click"), [this] { Upgrade(); });
    FillRobotData();
}

void RobotUpgradePresenter::FillRobotData() {
    const auto& robot = _kernel.Locate<HangarViewDataService>().SelectedHangarRobot();
    const auto& upgrades = _kernel.Locate<UpgradeService>();
    _robotId = robot.RobotDefinition.id;
    const auto price = upgrades.GetUpgradePrice(_robotId);
    const bool isMaxLevel = upgrades.IsMaxLevel(_robotId);
    const int level = LevelOf(robot);

    GetInteger(_viewModel, "upgrade/price-amount")->SetValue(price ? price->Amount : 0);
    GetInteger(_viewModel, "upgrade/lock-player-level")
        ->SetValue(upgrades.IsNextLevelAvailable(_robotId) ? -1 : level + 1);
    GetBoolean(_viewModel, "upgrade/is-max-level")->SetValue(isMaxLevel);
    GetBoolean(_viewModel, "upgrade/is-locked")->SetValue(!robot.RobotModel);
    if (!isMaxLevel) {
        GetInteger(_viewModel, "upgrade/next-level")->SetValue(level + 1);
        GetInteger(_viewModel, "upgrade/next-level-power")->SetValue(robot.RobotDefinition.GetPower(level + 1));
    }
    FillStats(robot.RobotDefinition, level, robot.RobotModel && !isMaxLevel ? level + 1 : level);
}

void RobotUpgradePresenter::FillStats(const Battle::RobotDefinition& definition, int level, int nextLevel) {
    using enum RobotStatType;
    _items.Release();
    Clear(*_stats);
    for (const auto type : {AttackDamage, Durability, Armor, ArmorPiercing}) {
        const auto& row = RobotStat::AddScaledStat(*_stats, type, RobotStat::ValueOf(type, definition, level),
                                                   RobotStat::ValueOf(type, definition, nextLevel));
        _items.Retain(GetEvent(row, "stat/on-info-click"),
                      [this, id = *GetString(row, "stat/id")->Value()] { OnInfoClick(id); });
    }
    _stats->Notify();
}

void RobotUpgradePresenter::OnInfoClick(const std::string& statId) {
    _hintContent->Show(_kernel, _kernel.Locate<LocalizationService>().Get("stat/" + statId + "/desc"),
                       HintPosition::Right);
}

void RobotUpgradePresenter::Upgrade() {
    const auto setBusy = [busy = GetBoolean(_viewModel, "upgrade/busy", false)](bool isBusy) {
        if (busy) {
            busy->SetValue(isBusy);
        }
    };
    setBusy(true);
    RunCommand(_kernel, _kernel.Locate<UpgradeService>().UpgradeRobot(_robotId), [setBusy] { setBusy(false); });
}

}  // namespace Korvath::App
