/*
 * Holds the outcome of a game in two shapes: statistics, with one JSON record for each mode, and a
 * summary that is kept as a bundle. A statistics record lists its JSON properties in `Fields`, and
 * its `TypeName` is what `ReadGameStatistics` matches to choose the record to build.
 */
#pragma once

#include "backend/model/records/game.h"
#include "game_model/json.h"

namespace Korvath::GameModel {

struct SkirmishGameStatistics final : JsonRecord<SkirmishGameStatistics, Backend::IGameStatistics> {
    static constexpr std::string_view TypeName = "Korvath.Model.Battle.SkirmishGameStatistics";

    // Has to be declared, because the constructor below suppresses the implicit one.
    SkirmishGameStatistics() = default;
    SkirmishGameStatistics(int playerLevel, bool win) : PlayerLevel(playerLevel), Win(win) {}

    int PlayerLevel = 0;
    bool Win = false;

    // The quoted names are the JSON keys, so a member can be renamed freely but a key can't
    // without losing stored values.
    void Fields(JsonNode json) { json("PlayerLevel", PlayerLevel)("Win", Win); }
};

struct GauntletGameStatistics final : JsonRecord<GauntletGameStatistics, Backend::IGameStatistics> {
    static constexpr std::string_view TypeName = "Korvath.Model.Battle.GauntletGameStatistics";

    GauntletGameStatistics() = default;
    GauntletGameStatistics(int playerLevel, int wavesAmount, std::vector<int> botsLevels)
        : PlayerLevel(playerLevel), WavesAmount(wavesAmount), BotsLevels(std::move(botsLevels)) {}

    int PlayerLevel = 0;
    /// The waves survived.
    int WavesAmount = 0;
    JsonArray<int> BotsLevels;

    void Fields(JsonNode json) {
        json("PlayerLevel", PlayerLevel)("WavesAmount", WavesAmount)("BotsLevels", BotsLevels);
    }
};

/// Statistics travel under their short type names. Null for an unknown name; a bad body throws `JsonException`.
[[nodiscard]] std::unique_ptr<Backend::IGameStatistics> ReadGameStatistics(std::string_view typeName,
                                                                           std::string_view json);

/// What one game brought one player: the content of a scoreline.
struct GameResultSummary {
    int Rating = 0;
    int Waves = 0;
    int Silver = 0;
    int Experience = 0;
    /// Blueprint ids.
    std::vector<std::string> Modules{};
    bool IsVictory = false;

    [[nodiscard]] Backend::ReadonlyBundle ToBundle() const;
    [[nodiscard]] static GameResultSummary Restore(const Backend::IReadonlyBundle& bundle);

    // Compares `Modules` in order too: the same ids in another order make two summaries unequal.
    bool operator==(const GameResultSummary&) const = default;
};

}  // namespace Korvath::GameModel
