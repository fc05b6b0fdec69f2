/*
 * Reads game settings from a bundle on demand and interprets the ones that hold lists or JSON.
 * `CreateFrom` looks at no value, so a bad one shows up only when its getter or a reward look-up
 * runs. The two `Check...Reward` methods parse the JSON ahead of use and turn an exception into a
 * `ValidationError`. Parsed results aren't kept: each reward look-up reads its text again.
 */
#include "game_model/catalog/kvt_settings.h"

#include <algorithm>
#include <limits>

#include "game_model/catalog/blueprint_utils.h"
#include "platform/text.h"

namespace Korvath::GameModel {

using namespace Backend;

namespace {

using SkirmishRewards = Option<BattleRewards::SkirmishRatingRewardData>;
using GauntletRewards = JsonArray<BattleRewards::GauntletAdditionalRewardEntry>;

// Parses the text just to see whether it throws, then drops the result. The getter is called
// inside the `try` too, so an `Exception` from reading the setting gives the same error.
template <typename Rewards>
Option<ValidationError> Check(const KvtSettings& settings, std::string (KvtSettings::*text)() const,
                              std::string_view message) {
    try {
        (void)Json::Read<Rewards>((settings.*text)());
        return None;
    } catch (const Exception&) {
        return ValidationError("settings", message);
    }
}

}  // namespace

Validated<KvtSettings> KvtSettings::CreateFrom(ReadonlyBundle settings) {
    return Validate::Success(KvtSettings(std::move(settings)));
}

float KvtSettings::Number(const char* key, float defaultValue) const {
    return static_cast<float>(_settings.GetDouble(key, defaultValue));
}

int KvtSettings::PerkEnergyPerKill() const {
    return _settings.GetInt("robots/perk_energy_per_kill", 0);
}

int KvtSettings::RobotsModuleSlotAmount() const {
    return _settings.GetInt("robots/module-slots/amount", 0);
}

int KvtSettings::AbilitiesInitialGlobalCooldown() const {
    return _settings.GetInt("abilities/initial_global_cooldown", 0);
}

int KvtSettings::BattleMaxRobotsCount() const {
    return _settings.GetInt("battle/max_robots_count", 6);
}

// Without the setting the limit is the largest int, which no int experience can exceed.
int KvtSettings::PlayerMaxExperience() const {
    return _settings.GetInt("player/max_experience", std::numeric_limits<int>::max());
}

bool KvtSettings::MmBotsUseNicknames() const {
    return _settings.GetBool("mm/bots_use_nicknames", true);
}

std::vector<std::string> KvtSettings::InitialRobots() const {
    return Text::Split(_settings.GetString("robots/initial", ""), ',');
}

std::vector<std::string> KvtSettings::MmBotNicknames() const {
    return Text::Split(_settings.GetString("mm/bots_nicknames", ""), ',');
}

std::optional<std::vector<std::string>> KvtSettings::RobotsTypes() const {
    return BlueprintUtils::ToStringArray(_settings.GetString("robots/types", ""));
}

std::optional<std::vector<int>> KvtSettings::RobotsModuleSlotUnlockLevels() const {
    return BlueprintUtils::ToIntArray(_settings.GetString("robots/module-slots/unlock-levels", ""));
}

std::string KvtSettings::SkirmishRatingReward() const {
    return _settings.GetString("skirmish/rating-reward", "");
}

std::string KvtSettings::GauntletAdditionalReward() const {
    return _settings.GetString("gauntlet/additional-reward", "");
}

Option<ValidationError> KvtSettings::CheckSkirmishRatingReward() const {
    return Check<SkirmishRewards>(*this, &KvtSettings::SkirmishRatingReward,
                                  "Can't deserialize skirmish rating reward");
}

Option<ValidationError> KvtSettings::CheckGauntletAdditionalReward() const {
    return Check<GauntletRewards>(*this, &KvtSettings::GauntletAdditionalReward,
                                  "Can't deserialize gauntlet additional reward");
}

int KvtCatalogExtensions::GetRobotModuleSlotsAmount(const KvtSettings& settings, int robotLevel) {
    const auto levels = settings.RobotsModuleSlotUnlockLevels().value_or(std::vector<int>());
    // Counts the unlock levels before the first one above the robot's, so the list must ascend.
    // With levels 1, 5, 10 and a robot of level 7, the first locked is 10 at index 2, which gives
    // 2 slots. When none is locked the whole list counts.
    const auto firstLocked = std::ranges::find_if(levels, [&](int level) { return level > robotLevel; });
    // The configured amount caps the count, and the outer `max` turns a negative amount into 0.
    return std::max(0, std::min(static_cast<int>(firstLocked - levels.begin()), settings.RobotsModuleSlotAmount()));
}

Option<BattleRewards::SkirmishRatingRewardEntry> KvtCatalogExtensions::GetSkirmishRatingRewards(
    const KvtSettings& settings, int currentRating, bool win) {
    // An absent value leaves both lists empty, and the result is then `None`.
    const auto rewards = Json::Read<SkirmishRewards>(settings.SkirmishRatingReward()).GetOrElse({});
    const auto& bands = win ? rewards.Win : rewards.Loose;
    for (const auto& band : bands) {
        if (band.From <= currentRating && currentRating < band.To) {
            return band;
        }
    }
    // With bands 0 to 100 and 100 to 200, a rating of 100 takes the second, 250 also gets the
    // second through this line, and -5 gets `None`. It relies on the last band in the list being
    // the highest; a gap between bands gives `None`.
    return !bands.empty() && currentRating >= bands.back().To ? Some(bands.back()) : None;
}

std::string KvtCatalogExtensions::GetGauntletAdditionalReward(const KvtSettings& settings, int wavesCount) {
    // The first matching entry wins where ranges overlap. For waves 5 to 10, a count of 5 matches
    // and 10 does not; unlike the skirmish bands, the last entry doesn't serve counts above it.
    for (const auto& entry : Json::Read<GauntletRewards>(settings.GauntletAdditionalReward())) {
        if (entry.WavesFrom <= wavesCount && wavesCount < entry.WavesTo) {
            return entry.LootBoxId;
        }
    }
    return "";
}

}  // namespace Korvath::GameModel
