/*
 * Plain records that nest from a battle definition through its opponents, their formations and
 * robots down to modules. Each record lists its JSON names in Fields, which nested records rely on
 * in turn, and compares member by member. The helpers at the end tell bots from humans by the
 * prefix of their id.
 */
#pragma once

#include "backend/model/ids/ids.h"
#include "game_model/json.h"
#include "platform/enum_names.h"

// Who fights in a found game. `Json::Write` and `Json::Read` give the form in which these travel and are stored.
namespace Korvath::GameModel {

// Battle items store the mode as a number and have its name in their path, so reordering or
// renaming the values loses touch with stored battles.
KORVATH_ENUM(GameMode, Unknown, Skirmish, Gauntlet);

struct BattleModule {
    JsonText Id{};

    // The strings are the stored form: a changed one no longer matches JSON written before.
    void Fields(JsonNode json) { json("Id", Id); }
    bool operator==(const BattleModule&) const = default;
};

struct BattleRobot {
    JsonText Id{};
    int Level = 0;
    JsonArray<BattleModule> Modules{};

    void Fields(JsonNode json) { json("Id", Id)("Level", Level)("Modules", Modules); }
    bool operator==(const BattleRobot&) const = default;
};

struct BattleFormation {
    JsonArray<BattleRobot> Robots{};
    /// One for each robot.
    JsonArray<int> SpawnPointIndexes{};

    void Fields(JsonNode json) { json("Robots", Robots)("SpawnPointIndexes", SpawnPointIndexes); }
    bool operator==(const BattleFormation&) const = default;
};

struct BattlePlayer {
    JsonText PlayerId{};
    JsonText PlayerName{};
    int PlayerLevel = 0;
    /// The bot's blueprint; empty for a human.
    JsonText BotId{};
    float PowerScalingMultiplier = 0;
    Backend::Option<GameModel::BattleFormation> BattleFormation{};

    void Fields(JsonNode json) {
        json("PlayerId", PlayerId)("PlayerName", PlayerName)("PlayerLevel", PlayerLevel)("BotId", BotId);
        json("PowerScalingMultiplier", PowerScalingMultiplier)("BattleFormation", BattleFormation);
    }
    bool operator==(const BattlePlayer&) const = default;
};

struct KvtBattleDefinition {
    JsonText GameId{};
    // A plain number here; BattleDefinitionItem casts it to the enum.
    int GameMode = 0;
    JsonArray<BattlePlayer> Opponents{};

    void Fields(JsonNode json) { json("GameId", GameId)("GameMode", GameMode)("Opponents", Opponents); }
    bool operator==(const KvtBattleDefinition&) const = default;
};

namespace Bot {

inline constexpr std::string_view Prefix = "bot:";

[[nodiscard]] Backend::PlayerId GenerateId();
// Only the prefix counts, and its case matters: "bot:7" is a bot, "Bot:7" is not.
[[nodiscard]] inline bool IsBot(std::string_view id) {
    return id.starts_with(Prefix);
}
[[nodiscard]] inline bool IsBot(const Backend::PlayerId& id) {
    return IsBot(id.Value());
}

}  // namespace Bot

}  // namespace Korvath::GameModel
