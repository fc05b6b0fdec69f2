/*
 * Writes a robot's data into named properties of a shared view model, and turns taps on that view
 * into hints, popups and hangar commands. Values flow out through the fill methods; taps come back
 * through events whose handlers capture what they need by value. Handlers that are set up once go
 * into Lifetime(), while those that belong to the robot on show go into _items, which is released
 * before a refill adds new ones. Commands run through RunCommand and write no results into the
 * view themselves, so a changed robot appears with the next fill.
 */
#include "app/ui/hangar/robot_presenters.h"

#include <fmt/format.h>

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
    : _viewModel(viewModel), _stats(viewModel, Properties::StatsShortProperty, Lifetime()) {}

// The level is settled here by LevelOf; everything after that works from the definition and a
// plain number.
void RobotCommonInfoPresenter::FillRobotData(const HangarRobotViewDataModel& robot) {
    FillRobotData(robot.RobotDefinition, LevelOf(robot));
}

void RobotCommonInfoPresenter::FillRobotData(const Battle::RobotDefinition& definition, int level) {
    GetString(_viewModel, Properties::RobotIdProperty)->SetValue(definition.id);
    GetInteger(_viewModel, Properties::RobotLevelProperty)->SetValue(level);
    GetString(_viewModel, Properties::RobotClassProperty)->SetValue(definition.type);
    // Only the technology is lowercased. The id and the class go out as the definition spells
    // them, so a view that matches on these values has to expect both styles.
    GetString(_viewModel, Properties::RobotTechnologyProperty)->SetValue(Text::ToLower(definition.technology));
    GetInteger(_viewModel, Properties::RobotPowerProperty)->SetValue(definition.GetPower(level));
    FillStatsShortList(definition, level);
}

void RobotCommonInfoPresenter::FillStatsShortList(const Battle::RobotDefinition& definition, int level) {
    using enum RobotStatType;
    RobotStat::Show(*_stats, {Durability, AttackDamage, Armor}, definition, level);
}

RobotDetailsPresenter::RobotDetailsPresenter(IViewModel& viewModel, HangarViewDataService& hangar,
                                             IPopupService& popups)
    : _viewModel(viewModel), _hangar(hangar), _stats(viewModel, Properties::StatsFullProperty, Lifetime()) {
    // The handler captures the popup service by reference and not the presenter, so the service
    // has to outlive this presenter's lifetime.
    Lifetime().Retain(GetEvent(viewModel, Properties::OnTechnologyClickProperty),
                      [&popups] { popups.Show(PopupDefinition::TechnologyTutor); });
    Lifetime().Retain(GetEvent(viewModel, Properties::OnClassClickProperty),
                      [&popups] { popups.Show(PopupDefinition::RobotClassInfo); });
    FillTabs();
    FillStatsFullList();
}

// Taps and GoToTab meet here. The number must come from the same cast as TabIdProperty in
// FillTabs, or the view could not match the selected tab to its item.
void RobotDetailsPresenter::OnTabClick(RobotDetailsTab tab) {
    GetInteger(_viewModel, Properties::SelectedTabProperty)->SetValue(static_cast<int>(tab));
}

void RobotDetailsPresenter::FillStatsFullList() {
    using enum RobotStatType;
    // The selected robot is asked for at each fill and not remembered, so calling this again is
    // enough after the selection or the robot's level has changed.
    const auto& robot = _hangar.SelectedHangarRobot();
    RobotStat::Show(*_stats,
                    {Durability, AttackDamage, FireRate, CritChance, CritFactor, Speed, Armor, ArmorPiercing, Accuracy,
                     Deflection, DebuffEfficiency, DebuffDefence, FireRange},
                    robot.RobotDefinition, LevelOf(robot));
}

void RobotDetailsPresenter::FillTabs() {
    constexpr RobotDetailsTab tabs[] = {RobotDetailsTab::About, RobotDetailsTab::Params, RobotDetailsTab::Abilities};
    ItemList(_viewModel, Properties::TabsProperty, Lifetime())
        .Show(tabs, [this](RobotDetailsTab tab, IViewModel& item) {
            GetString(item, Properties::TabIdStringProperty)->SetValue(Text::ToLower(NameOf(tab)));
            GetInteger(item, Properties::TabIdProperty)->SetValue(static_cast<int>(tab));
            // The tab is captured by value, because the parameter is gone when the tap comes.
            // Lifetime() suits these handlers because the constructor fills the tabs once; a
            // second fill would add handlers without releasing the earlier ones.
            Lifetime().Retain(GetEvent(item, Properties::TabOnClickProperty), [this, tab] { OnTabClick(tab); });
        });
}

RobotModuleDetailPresenter::RobotModuleDetailPresenter(IViewModel& viewModel, IKernel& kernel,
                                                       Engine::Ref<SimpleInfoHintContent> hintContent)
    : _viewModel(viewModel),
      _kernel(kernel),
      _hintContent(std::move(hintContent)),
      _slots(viewModel, Properties::ModuleSlotsProperty, Lifetime()) {}

void RobotModuleDetailPresenter::FillAbilitiesList(const HangarRobotViewDataModel& robot) {
    // Drops the handlers of the robot shown before. The perk event belongs to the page itself, so
    // without this a refill would leave the old handler beside the new one, and one tap would ask
    // for both descriptions.
    _items.Release();
    const int level = LevelOf(robot);
    FillPerk(robot.RobotDefinition, level);
    FillModules(robot, level);
}

void RobotModuleDetailPresenter::FillPerk(const Battle::RobotDefinition& definition, int level) {
    // Worked out once and copied into the handler, so the hint shows the same text as the page.
    const auto description = FillAbilityDescription(definition.perk, level);
    GetString(_viewModel, Properties::PerkIdProperty)->SetValue(Text::ToLower(definition.perk));
    GetString(_viewModel, Properties::PerkDescProperty)->SetValue(description);
    _items.Retain(GetEvent(_viewModel, Properties::PerkOnInfoClickProperty),
                  [this, description] { FillHintContent(description); });
}

void RobotModuleDetailPresenter::FillModules(const HangarRobotViewDataModel& robot, int level) {
    // The callback gets a slot but not its position, so the position is counted here. This relies
    // on Show calling back once for each slot, in order and before it returns, since the callback
    // refers to these locals.
    int index = 0;
    _slots.Show(robot.ModuleSlots, [&](const auto&, IViewModel& item) { FillSlot(item, robot, index++, level); });
}

// The index must be a valid position in ModuleSlots; it is also the slot number that the hangar
// and the module commands receive.
void RobotModuleDetailPresenter::FillSlot(IViewModel& item, const HangarRobotViewDataModel& robot, int index,
                                          int level) {
    const auto& slot = robot.ModuleSlots[index];
    const auto& model = robot.RobotModel;
    const bool isFitted = !slot.AbilityId.empty();
    // The fitted module is one of those on offer. In a battle there is no hangar, and nothing is offered.
    const auto* hangar = _kernel.TryLocate<HangarViewDataService>();
    // A robot without a model has no item id to ask with, so it counts as being offered nothing.
    const auto offered = hangar && model ? std::ssize(hangar->GetAvailableModules(model->ItemId(), index).Modules) : 0;
    const auto description = FillAbilityDescription(slot.AbilityId, level);

    GetString(item, Properties::SlotAbilityIdProperty)->SetValue(Text::ToLower(slot.AbilityId));
    GetBoolean(item, Properties::SlotIsLockedProperty)->SetValue(slot.IsLocked);
    GetInteger(item, Properties::SlotLockLevelProperty)->SetValue(slot.LockLevel);
    // A slot without an ability is either locked or empty, never both: while locked it reports
    // locked true and empty false, and once unlocked the reverse.
    GetBoolean(item, Properties::SlotIsEmptyProperty)->SetValue(!isFitted && !slot.IsLocked);
    // True when there is something to change to. With a module fitted, an offer of 1 is just that
    // module, and 1 > 1 is false, while 2 > 1 is true; in an empty slot an offer of 1 is enough,
    // as 1 > 0.
    GetBoolean(item, Properties::SlotHasModulesProperty)->SetValue(offered > (isFitted ? 1 : 0));
    GetString(item, Properties::SlotAbilityDescProperty)->SetValue(description);
    _items.Retain(GetEvent(item, Properties::SlotOnInfoClickProperty),
                  [this, description] { FillHintContent(description); });
    // The model and the index are copied, since the robot passed to the fill may be gone when the
    // tap comes. A null model is copied too, and turned away in the click methods.
    _items.Retain(GetEvent(item, Properties::SlotOnChangeClickProperty),
                  [this, model, index] { OnChangeClick(model, index); });
    _items.Retain(GetEvent(item, Properties::SlotOnClearClickProperty),
                  [this, model, index] { OnClearClick(model, index); });
}

std::string RobotModuleDetailPresenter::FillAbilityDescription(const std::string& abilityId, int level) const {
    return DescribeAbility(_kernel, abilityId, level);
}

void RobotModuleDetailPresenter::FillHintContent(const std::string& text) {
    if (_hintContent) {
        _hintContent->Show(_kernel, text, HintPosition::Right);
    }
}

void RobotModuleDetailPresenter::OnChangeClick(const HangarRobotPtr& robot, int slotIndex) {
    // There is no model for a robot that is shown from its definition alone, and then no item id
    // to open the popup for.
    if (robot) {
        SelectModulePopup::Open(_kernel, *robot, slotIndex);
    }
}

void RobotModuleDetailPresenter::OnClearClick(const HangarRobotPtr& robot, int slotIndex) {
    if (robot) {
        RunCommand(_kernel, _kernel.Locate<ModuleService>().UnInstallModule(robot->ItemId(), slotIndex));
    }
}

RobotUpgradePresenter::RobotUpgradePresenter(IViewModel& viewModel, IKernel& kernel,
                                             Engine::Ref<SimpleInfoHintContent> hintContent)
    : _viewModel(viewModel),
      _kernel(kernel),
      _hintContent(std::move(hintContent)),
      _stats(viewModel, Properties::ScaledStatsProperty, Lifetime()) {
    // Kept in Lifetime() and not in _items, because FillStats releases _items at each refill and
    // the button would stop working.
    Lifetime().Retain(GetEvent(viewModel, Properties::OnClickProperty), [this] { Upgrade(); });
    FillRobotData();
}

void RobotUpgradePresenter::FillRobotData() {
    // Fill, FillStats and Upgrade all read this copy. A change of selection is not noticed until
    // the next call, so the button upgrades the robot that the panel shows.
    _robot = _kernel.Locate<HangarViewDataService>().SelectedHangarRobot();
    Fill();
}

void RobotUpgradePresenter::Fill() {
    const auto& upgrades = _kernel.Locate<UpgradeService>();
    const auto& id = _robot.RobotDefinition.id;
    const auto price = upgrades.GetUpgradePrice(id);
    const bool isMaxLevel = upgrades.IsMaxLevel(id);
    const int nextLevel = LevelOf(_robot) + 1;

    // Without a price the amount is written as 0.
    GetInteger(_viewModel, Properties::PriceAmountProperty)->SetValue(price ? price->Amount : 0);
    // A value of -1 tells the view that nothing bars the next level; otherwise it is the level
    // that is barred. For a robot at level 4 that gives -1 or 5.
    GetInteger(_viewModel, Properties::LockPlayerLevelProperty)
        ->SetValue(upgrades.IsNextLevelAvailable(id) ? -1 : nextLevel);
    GetBoolean(_viewModel, Properties::IsMaxLevelProperty)->SetValue(isMaxLevel);
    GetBoolean(_viewModel, Properties::IsLockedProperty)->SetValue(!_robot.RobotModel);
    // At the top there is no next level to ask GetPower about. The two properties then keep
    // whatever they held, so a view should look at IsMaxLevelProperty before it shows them.
    if (!isMaxLevel) {
        GetInteger(_viewModel, Properties::NextLevelProperty)->SetValue(nextLevel);
        GetInteger(_viewModel, Properties::NextLevelPowerProperty)
            ->SetValue(_robot.RobotDefinition.GetPower(nextLevel));
    }
    FillStats(isMaxLevel);
}

void RobotUpgradePresenter::FillStats(bool isMaxLevel) {
    using enum RobotStatType;
    const auto& definition = _robot.RobotDefinition;
    const int level = LevelOf(_robot);
    // Without a model, or at the maximum, the level is compared with itself and the rows show no
    // gain. At level 3, an owned robot that can still rise compares 3 with 4, and any other 3 with
    // 3.
    const int nextLevel = _robot.RobotModel && !isMaxLevel ? level + 1 : level;
    // The handlers go together with the rows they were made for; otherwise _items would grow by
    // four at each refill.
    _items.Release();
    Clear(*_stats);
    for (const auto type : {AttackDamage, Durability, Armor, ArmorPiercing}) {
        const auto& row = RobotStat::AddScaledStat(*_stats, type, RobotStat::ValueOf(type, definition, level),
                                                   RobotStat::ValueOf(type, definition, nextLevel));
        // The id is read back from the row that AddScaledStat has just filled, and copied, so the
        // handler depends on neither the row nor the loop.
        _items.Retain(GetEvent(row, Properties::StatOnInfoClickProperty),
                      [this, id = *GetString(row, RobotStat::Properties::IdProperty)->Value()] { OnInfoClick(id); });
    }
    // Comes after the last row, so that listeners find the list complete.
    _stats->Notify();
}

void RobotUpgradePresenter::OnInfoClick(const std::string& statId) {
    // The id fills the placeholder of the pattern: an id of armor would give the key
    // stat/armor/desc.
    _hintContent->Show(_kernel, _kernel.Locate<LocalizationService>().Get(fmt::format(StatDescPattern, statId)),
                       HintPosition::Right);
}

void RobotUpgradePresenter::Upgrade() {
    // Raised before the command starts. If it were raised afterwards, a command that finished at
    // once would clear the flag first, and it would then stay up.
    SetLockState(true);
    RunCommand(_kernel, _kernel.Locate<UpgradeService>().UpgradeRobot(_robot.RobotDefinition.id),
               [busy = GetBoolean(_viewModel, Properties::BusyProperty, false)] {
                   // The presenter may be gone by now.
                   if (busy) {
                       busy->SetValue(false);
                   }
               });
}

void RobotUpgradePresenter::SetLockState(bool isLocked) {
    // Passing false makes the property optional: a view without it yields null, and the upgrade
    // goes ahead without a flag.
    if (const auto busy = GetBoolean(_viewModel, Properties::BusyProperty, false)) {
        busy->SetValue(isLocked);
    }
}

}  // namespace Korvath::App
