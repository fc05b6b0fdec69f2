#pragma once

#include <optional>

#include "backend/common/validated.h"
#include "backend/model/bundles/readonly_bundle.h"
#include "game_model/json.h"

namespace Korvath::GameModel {

// The shapes of the two settings that hold JSON. A range includes its start and excludes its end.
namespace BattleRewards {

struct SkirmishRatingRewardData {
    struct SkirmishRatingRewardEntry {
        int From = 0;
        int To = 0;
        int MinRating = 0;
        int MaxRating = 0;

        void Fields(JsonNode json) { json("From", From)("To", To)("MinRating", MinRating)("MaxRating", MaxRating); }
    };

    JsonArray<SkirmishRatingRewardEntry> Win;
    JsonArray<SkirmishRatingRewardEntry> Loose;

    void Fields(JsonNode json) { json("Win", Win)("Loose", Loose); }
};

using SkirmishRatingRewardEntry = SkirmishRatingRewardData::SkirmishRatingRewardEntry;

struct GauntletAdditionalRewardEntry {
    int WavesFrom = 0;
    int WavesTo = 0;
    JsonText LootBoxId;

    void Fields(JsonNode json) { json("WavesFrom", WavesFrom)("WavesTo", WavesTo)("LootBoxId", LootBoxId); }
};

}  // namespace BattleRewards

/// The settings of the catalog, with a default for each. A value of the wrong kind throws when it is read.
class KvtSettings {
public:
    static constexpr int WavesCountDefault = 3;

    KvtSettings() = default;
    explicit KvtSettings(Backend::ReadonlyBundle settings) : _settings(std::move(settings)) {}
    /// Always a success.
    [[nodiscard]] static Backend::Validated<KvtSettings> CreateFrom(Backend::ReadonlyBundle settings);

    [[nodiscard]] float ReAggroPeriod() const { return Number("robots/reaggro_period", 1); }
    [[nodiscard]] float ReAggroDelay() const { return Number("robots/reaggro_delay", 0.5f); }
    [[nodiscard]] float ArmorCoefficient() const { return Number("robots/armor_coefficient", 0.02f); }
    [[nodiscard]] float MinArmorDamageMult() const { return Number("robots/min_armor_damage_mult", 0.25f); }
    [[nodiscard]] float CritChanceCap() const { return Number("robots/critchancecap", 0.75f); }
    [[nodiscard]] float DeflectChanceCap() const { return Number("robots/deflect_chance_cap", 0.75f); }
    [[nodiscard]] float DebuffResistCoef() const { return Number("robots/debuff_resist_coef", 1); }
    [[nodiscard]] float TechnologyAdvantageMultiplier() const { return Number("technology/advantage_multiplier", 0); }
    [[nodiscard]] float AutoPerksDelay() const { return Number("abilities/auto_perks_delay", 0); }
    [[nodiscard]] int PerkEnergyPerKill() const;
    [[nodiscard]] int RobotsModuleSlotAmount() const;
    [[nodiscard]] int AbilitiesInitialGlobalCooldown() const;
    [[nodiscard]] int BattleMaxRobotsCount() const;
    [[nodiscard]] int PlayerMaxExperience() const;
    [[nodiscard]] bool MmBotsUseNicknames() const;

    // Split at commas as they stand: spaces stay, and an absent setting is one empty entry.
    [[nodiscard]] std::vector<std::string> InitialRobots() const;
    [[nodiscard]] std::vector<std::string> MmBotNicknames() const;

    [[nodiscard]] std::optional<std::vector<std::string>> RobotsTypes() const;
    [[nodiscard]] std::optional<std::vector<int>> RobotsModuleSlotUnlockLevels() const;

    // JSON texts, which `KvtCatalogExtensions` interprets.
    [[nodiscard]] std::string SkirmishRatingReward() const;
    [[nodiscard]] std::string GauntletAdditionalReward() const;
    [[nodiscard]] Backend::Option<Backend::ValidationError> CheckSkirmishRatingReward() const;
    [[nodiscard]] Backend::Option<Backend::ValidationError> CheckGauntletAdditionalReward() const;

private:
    [[nodiscard]] float Number(const char* key, float defaultValue) const;

    Backend::ReadonlyBundle _settings;
};

namespace KvtCatalogExtensions {

[[nodiscard]] int GetRobotModuleSlotsAmount(const KvtSettings& settings, int robotLevel);
/// The band that holds the rating; the last one also serves all above it.
[[nodiscard]] Backend::Option<BattleRewards::SkirmishRatingRewardEntry> GetSkirmishRatingRewards(
    const KvtSettings& settings, int currentRating, bool win);
/// The id of a loot box, or the empty text.
[[nodiscard]] std::string GetGauntletAdditionalReward(const KvtSettings& settings, int wavesCount);

}  // namespace KvtCatalogExtensions

}  // namespace Korvath::GameModel
