#pragma once

#include "app/meta/reactive_models.h"
#include "app/ui/base/hints.h"
#include "app/ui/base/screens.h"

namespace Korvath::App {

/// Shows what a new level has brought, and acknowledges it to the server as it opens.
class LevelUpScreen final : public AbstractScreen {
public:
    /// The localization key of a currency's explanation.
    static constexpr const char* CurrencyDescPattern = "common/text/{0}";

    enum class RewardType { None, Currency, Module, Robot };

    struct Properties {
        static inline const Bindings::NameId OnCloseProperty{"on-close"};
        static inline const Bindings::NameId RewardsProperty{"rewards"};
        /// A robot's blueprint id, a module's ability id, or a currency's name.
        static inline const Bindings::NameId RewardIdProperty{"reward/id"};
        static inline const Bindings::NameId RewardTypeProperty{"reward/type"};
        /// Of currencies only.
        static inline const Bindings::NameId RewardAmountProperty{"reward/amount"};
        static inline const Bindings::NameId RewardOnClickProperty{"reward/on-click"};
    };

    void Read(Engine::Field& data) override;

private:
    void OnAttached() override;
    void Close();
    void FillRewards(const GameModel::LootBoxRewardItem* rewardItem);
    void AddContentReward(Bindings::IMutableCollection& collection, RewardType type,
                          const std::vector<std::string>& ids);
    void AddCurrencyReward(Bindings::IMutableCollection& collection, RewardType type, const std::string& currency,
                           int amount);
    void SubscribeReward(const Bindings::IViewModel& item, RewardType type, const std::string& id);
    void OnRewardClick(RewardType type, const std::string& id);
    /// Empty for an empty id.
    [[nodiscard]] std::string FillAbilityDescription(const std::string& abilityId) const;
    void FillHintContent(const std::string& text);

    Engine::Ref<SimpleInfoHintContent> _hintContent;
};

}  // namespace Korvath::App
