#include "app/ui/home/level_up_screen.h"

#include "app/content/localization_service.h"
#include "app/hangar/hangar_services.h"
#include "app/ui/base/item_list.h"
#include "app/ui/hangar/hangar_utils.h"
#include "app/ui/home/player_presenters.h"
#include "app/ui/popups/info_popups.h"
#include "engine/scene/field.h"
#include "platform/text.h"

namespace Korvath::App {

using namespace Bindings;

void LevelUpScreen::Read(Engine::Field& data) {
    AbstractScreen::Read(data);
    data.Require("hintContent", _hintContent);
}

void LevelUpScreen::OnAttached() {
    On("on-close", [this] { Forget(Screens().ShowPrevious()); });
    const auto& player = *Kernel().RequireProperty<ReactivePlayer>();
    Present<PlayerInfoPresenter>(Model()).Fill(Kernel().RequireProperty<ReactiveCatalog>()->Catalog(), player);
    if (const auto rewardItem = player.LevelUpReward()) {
        ItemList(Model(), "rewards", Lifetime())
            .Show(RewardsOf(*rewardItem), [this](const Reward& reward, IViewModel& item) { FillReward(reward, item); });
    }
    Kernel().Locate<LevelUpService>().MarkLevelUpAsRead();
}

std::vector<LevelUpScreen::Reward> LevelUpScreen::RewardsOf(const GameModel::LootBoxRewardItem& item) const {
    std::vector<Reward> rewards;
    if (const auto robots = item.Robots()) {
        for (const auto& id : *robots) {
            rewards.push_back({RewardType::Robot, id});
        }
    }
    if (const auto modules = item.Modules()) {
        for (const auto& id : *modules) {
            // Failing over one that the catalog has dropped would leave the level unacknowledged for good.
            if (const auto* module = Kernel().RequireProperty<ReactiveCatalog>()->FindModuleBlueprint(id)) {
                rewards.push_back({RewardType::Module, Text::ToLower(module->AbilityId)});
            }
        }
    }
    for (const auto& [currency, amount] : {std::pair("silver", item.Silver()), std::pair("gold", item.Gold())}) {
        if (amount > 0) {
            rewards.push_back({RewardType::Currency, currency, amount});
        }
    }
    return rewards;
}

void LevelUpScreen::FillReward(const Reward& reward, IViewModel& item) {
    GetInteger(item, "reward/type")->SetValue(static_cast<int>(reward.Type));
    GetString(item, "reward/id")->SetValue(reward.Id);
    if (reward.Type == RewardType::Currency) {
        GetInteger(item, "reward/amount")->SetValue(reward.Amount);
    }
    Lifetime().Retain(GetEvent(item, "reward/on-click"), [this, reward] { OnRewardClick(reward); });
}

void LevelUpScreen::OnRewardClick(const Reward& reward) {
    if (reward.Type == RewardType::Robot) {
        return Kernel().Locate<IPopupService>().Show(
            {PopupDefinition::RobotInfo, {{RobotInfoPopup::RobotBlueprintIdParamName, reward.Id}}});
    }
    const auto text = reward.Type == RewardType::Module
                          ? HangarUtils::DescribeAbility(Kernel(), reward.Id, 1)
                          : Kernel().Locate<LocalizationService>().Get("common/text/" + reward.Id);
    _hintContent->Show(Kernel(), text, HintPosition::Bottom);
}

}  // namespace Korvath::App
