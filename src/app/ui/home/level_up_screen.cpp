/*
 * Shows the player's new level with its rewards, and marks the level-up as read. The reward item
 * is split into robots, modules and currencies, and each becomes an entry in one list, carrying a
 * type and an id. A tap hands that pair to OnRewardClick, which picks a hint or the robot popup by
 * type.
 */
#include "app/ui/home/level_up_screen.h"

#include <fmt/format.h>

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
    On(Properties::OnCloseProperty, [this] { Close(); });
    const auto& player = *Kernel().RequireProperty<ReactivePlayer>();
    Present<PlayerInfoPresenter>(Model()).Fill(Kernel().RequireProperty<ReactiveCatalog>()->Catalog(), player);
    const auto rewardItem = player.LevelUpReward();
    // The pointer refers to a local, which is enough because FillRewards uses it only during the
    // call. A level without a reward gives null, and the list is left alone.
    FillRewards(rewardItem ? &*rewardItem : nullptr);
    // Comes last, so a level-up whose rewards could not be shown is not marked as read.
    Kernel().Locate<LevelUpService>().MarkLevelUpAsRead();
}

void LevelUpScreen::Close() {
    Forget(Screens().ShowPrevious());
}

void LevelUpScreen::FillRewards(const GameModel::LootBoxRewardItem* rewardItem) {
    if (!rewardItem) {
        return;
    }
    const ItemList rewards(Model(), Properties::RewardsProperty, Lifetime());
    if (const auto robots = rewardItem->Robots()) {
        AddContentReward(*rewards, RewardType::Robot, *robots);
    }
    if (const auto modules = rewardItem->Modules()) {
        AddContentReward(*rewards, RewardType::Module, *modules);
    }
    AddCurrencyReward(*rewards, RewardType::Currency, "silver", rewardItem->Silver());
    AddCurrencyReward(*rewards, RewardType::Currency, "gold", rewardItem->Gold());
    // Robots, modules, silver and gold are appended first, in that order, and the list is
    // announced when it is whole.
    rewards->Notify();
}

void LevelUpScreen::AddContentReward(IMutableCollection& collection, RewardType type,
                                     const std::vector<std::string>& ids) {
    for (const auto& blueprintId : ids) {
        auto id = blueprintId;
        // Modules appear under their lowercased ability id instead of the blueprint id. Robots
        // keep the blueprint id, because the robot popup takes it as its parameter.
        if (type == RewardType::Module) {
            // Failing over one that the catalog has dropped would leave the level unacknowledged for good.
            const auto* module = Kernel().RequireProperty<ReactiveCatalog>()->FindModuleBlueprint(blueprintId);
            if (!module) {
                // Skips just this module; the rewards after it are still added.
                continue;
            }
            id = Text::ToLower(module->AbilityId);
        }
        Append(collection, id, [&](const std::string& rewardId, IViewModel& item) {
            GetInteger(item, Properties::RewardTypeProperty)->SetValue(static_cast<int>(type));
            GetString(item, Properties::RewardIdProperty)->SetValue(rewardId);
            SubscribeReward(item, type, rewardId);
        });
    }
}

void LevelUpScreen::AddCurrencyReward(IMutableCollection& collection, RewardType type, const std::string& currency,
                                      int amount) {
    // A currency that was not awarded gets no entry: 500 silver and 0 gold give one entry, not
    // two.
    if (amount <= 0) {
        return;
    }
    Append(collection, currency, [&](const std::string& id, IViewModel& item) {
        GetInteger(item, Properties::RewardTypeProperty)->SetValue(static_cast<int>(type));
        GetString(item, Properties::RewardIdProperty)->SetValue(id);
        GetInteger(item, Properties::RewardAmountProperty)->SetValue(amount);
        SubscribeReward(item, type, id);
    });
}

void LevelUpScreen::SubscribeReward(const IViewModel& item, RewardType type, const std::string& id) {
    // The type and the id are captured by value, since the id passed in does not outlive the fill.
    Lifetime().Retain(GetEvent(item, Properties::RewardOnClickProperty), [this, type, id] { OnRewardClick(type, id); });
}

void LevelUpScreen::OnRewardClick(RewardType type, const std::string& id) {
    switch (type) {
        case RewardType::Currency:
            // The currency id goes into the pattern in lowercase, so the localization keys have to
            // use that spelling.
            return FillHintContent(
                Kernel().Locate<LocalizationService>().Get(fmt::format(CurrencyDescPattern, Text::ToLower(id))));
        case RewardType::Module: return FillHintContent(FillAbilityDescription(id));
        case RewardType::Robot:
            return Kernel().Locate<IPopupService>().Show(
                {PopupDefinition::RobotInfo, {{RobotInfoPopup::RobotBlueprintIdParamName, id}}});
        case RewardType::None: return;
    }
}

std::string LevelUpScreen::FillAbilityDescription(const std::string& abilityId) const {
    // A reward is not fitted to a robot whose level could be used, so the ability is described at
    // level 1.
    return HangarUtils::DescribeAbility(Kernel(), abilityId, 1);
}

void LevelUpScreen::FillHintContent(const std::string& text) {
    _hintContent->Show(Kernel(), text, HintPosition::Bottom);
}

}  // namespace Korvath::App
