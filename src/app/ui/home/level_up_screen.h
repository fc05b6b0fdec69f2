#pragma once

#include "app/meta/reactive_models.h"
#include "app/ui/base/hints.h"
#include "app/ui/base/screens.h"

namespace Korvath::App {

/// Shows what a new level has brought, and acknowledges it to the server as it opens.
class LevelUpScreen final : public AbstractScreen {
public:
    enum class RewardType { None, Currency, Module, Robot };

    void Read(Engine::Field& data) override;

private:
    struct Reward {
        RewardType Type = RewardType::None;
        /// A robot's blueprint id, a module's ability id, or a currency's name.
        std::string Id;
        int Amount = 0;
    };

    void OnAttached() override;
    [[nodiscard]] std::vector<Reward> RewardsOf(const GameModel::LootBoxRewardItem& item) const;
    void FillReward(const Reward& reward, Bindings::IViewModel& item);
    void OnRewardClick(const Reward& reward);

    Engine::Ref<SimpleInfoHintContent> _hintContent;
};

}  // namespace Korvath::App
