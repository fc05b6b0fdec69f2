#pragma once

#include "app/ui/base/screens.h"
#include "game_model/battle/battle_records.h"

namespace Korvath::GameModel {
struct GameResultSummary;
}

// The way through a match: choose a mode, look at the enemy and pick a squad, and afterwards see the reward.
namespace Korvath::App {

class AnalyticsFunnel;
class BattleDefinitionService;
class MatchmakingService;

class SelectModeScreen final : public AbstractScreen {
public:
    static constexpr const char* ModesInfoHeaderLocKey = "skirmish/text/battlemodes";
    static constexpr const char* ModesInfoMainTextLocKey = "skirmish/text/battlemodes/info";

    struct Properties {
        static inline const Bindings::NameId GoBackProperty{CommonProperties::GoBackId};
        static inline const Bindings::NameId GoHomeProperty{"go-home"};
        static inline const Bindings::NameId OnInfoClickProperty{"on-info-click"};
        static inline const Bindings::NameId Busy{"busy"};
        static inline const Bindings::NameId ModesProperty{"modes"};
        static inline const Bindings::NameId ModeIdProperty{"mode/id"};
        static inline const Bindings::NameId ModeOnClickProperty{"mode/on-click"};
        static inline const Bindings::NameId ModeIsDisabledProperty{"mode/is-disabled"};
    };

private:
    void OnAttached() override;
    void Fill();
    void GoBack();
    void GoHome();
    void OnInfoClick();
    Task<> OnElementClick(GameModel::GameMode mode, std::shared_ptr<Bindings::IViewModel> item);
    Task<> GotoBattle(GameModel::GameMode mode);
    void SetItemIsDisabled(const Bindings::IViewModel& item, bool isDisabled);

    MatchmakingService* _matchmakingService = nullptr;
    BattleDefinitionService* _battleDefinitionService = nullptr;
    std::vector<GameModel::GameMode> _modes{GameModel::GameMode::Skirmish};
    /// Leaving the screen ends its search.
    bool _isSearching = false;
};

/// Before a Skirmish. It opens on the enemy's squad.
class MatchSelectRobotsScreen final : public AbstractScreen {
public:
    static constexpr const char* ModeNamePattern = "lobby/text/{0}";
    static constexpr const char* ModeDescPattern = "{0}/text/info";

    struct Properties {
        static inline const Bindings::NameId GoBackProperty{CommonProperties::GoBackId};
        static inline const Bindings::NameId GoHomeProperty{"go-home"};
        static inline const Bindings::NameId GoBattleProperty{"go-battle"};
        static inline const Bindings::NameId OnEnemyInfoClickProperty{"on-enemy-info-click"};
        static inline const Bindings::NameId OnModeInfoClickProperty{"on-mode-info-click"};
        static inline const Bindings::NameId OnHideEnemyClickProperty{"on-hide-enemy-click"};
        static inline const Bindings::NameId ShowEnemyProperty{"show-enemy"};
    };

private:
    void OnAttached() override;
    void GoBack();
    void GoHome();
    void OnEnemyClick() { SetEnemyIsVisible(true); }
    void OnHideEnemyClick() { SetEnemyIsVisible(false); }
    void SetEnemyIsVisible(bool isVisible);
    void OnModeInfoClick();
    /// The squad is sent even if the screen is left meanwhile, but then the battle does not start.
    static Task<> GoBattle(IKernel* kernel, Engine::Ref<MatchSelectRobotsScreen> screen);

    GameModel::GameMode _mode{};
    bool _robotFirstLookAnalytics = true;
    /// Only while attaching: a later search replaces it, so later steps look it up again.
    AnalyticsFunnel* _funnel = nullptr;
};

/// Before a battle of any other mode.
class SelectRobotScreen final : public AbstractScreen {
public:
    void Read(Engine::Field& data) override;

private:
    void OnAttached() override;

    Engine::Ref<Bindings::ViewModel> _enemyBlockViewModel;
};

/// The enemy's first wave, seen from inside the battle.
class BattleEnemyScreen final : public AbstractScreen {
public:
    struct Properties {
        static inline const Bindings::NameId GoHomeProperty{"go-home"};
        static inline const Bindings::NameId GoNextProperty{"on-ok-click"};
        /// Beside the enemy's own keys, the title's.
        static inline const Bindings::NameId ModeProperty{"mode"};
    };

private:
    void OnAttached() override;
    void OnOkClick();
    /// Asks first, as leaving ends the battle.
    void GoHome();
};

/// Shows the summary of the last accepted result, and uses it up.
class PostCombatScreen final : public AbstractScreen {
public:
    enum class RewardType { Silver, Experience, Rating, Module };
    friend constexpr std::string_view EnumDeclaration(RewardType) { return "Silver, Experience, Rating, Module"; }

    struct Properties {
        static inline const Bindings::NameId GoHomeProperty{"go-home"};
        static inline const Bindings::NameId IsVictoryProperty{"result/is-victory"};
        static inline const Bindings::NameId RewardsProperty{"rewards"};
        static inline const Bindings::NameId RewardTypeProperty{"reward/type"};
        static inline const Bindings::NameId RewardTypeIntegerProperty{"reward/type-int"};
        static inline const Bindings::NameId RewardAmountProperty{"reward/amount"};
        /// Module rows only: the module's ability id, lower case.
        static inline const Bindings::NameId RewardIdProperty{"reward/id"};
        /// False for the first moments, so that a tap meant for the battle does not skip the result.
        static inline const Bindings::NameId CanContinueProperty{"can-continue"};
    };

    /// How long the screen takes no tap after it opens, in milliseconds.
    static constexpr int ContinueDelay = 500;

private:
    void OnAttached() override;
    Task<> LetContinue();
    void GoHome();
    void FillRewards(const GameModel::GameResultSummary& summary);
    static void AddReward(Bindings::IMutableCollection& collection, RewardType type, int amount);
    /// One row for each module, which the player sees by its ability.
    void AddContentReward(Bindings::IMutableCollection& collection, RewardType type,
                          const std::vector<std::string>& ids) const;

    bool _canContinue = false;
};

}  // namespace Korvath::App
