/*
 * Turns the outcome of a game into its stored forms and back. Statistics are read from JSON into
 * the record that a type name selects, while a summary passes through a bundle. Both directions of
 * the summary share the keys below, so a changed key leaves older bundles unread.
 */
#include "game_model/battle/game_results.h"

namespace Korvath::GameModel {

using namespace Backend;

namespace {

constexpr const char* RatingPath = "rating";
constexpr const char* WavesPath = "waves";
constexpr const char* SilverPath = "silver";
constexpr const char* ExperiencePath = "experience";
constexpr const char* ModulesPath = "modules";
constexpr const char* IsVictoryPath = "is-victory";

}  // namespace

std::unique_ptr<IGameStatistics> ReadGameStatistics(std::string_view typeName, std::string_view json) {
    // The comparison is exact, and the body is parsed only after a name has matched.
    if (typeName == ShortTypeName(SkirmishGameStatistics::TypeName)) {
        return std::make_unique<SkirmishGameStatistics>(Json::Read<SkirmishGameStatistics>(json));
    }
    if (typeName == ShortTypeName(GauntletGameStatistics::TypeName)) {
        return std::make_unique<GauntletGameStatistics>(Json::Read<GauntletGameStatistics>(json));
    }
    return nullptr;
}

ReadonlyBundle GameResultSummary::ToBundle() const {
    return {{RatingPath, Rating},         {WavesPath, Waves},     {SilverPath, Silver},
            {ExperiencePath, Experience}, {ModulesPath, Modules}, {IsVictoryPath, IsVictory}};
}

// Absent keys take the members' own defaults, so an empty bundle restores a summary equal to a
// default one.
GameResultSummary GameResultSummary::Restore(const IReadonlyBundle& bundle) {
    return {
        .Rating = bundle.GetInt(RatingPath, 0),
        .Waves = bundle.GetInt(WavesPath, 0),
        .Silver = bundle.GetInt(SilverPath, 0),
        .Experience = bundle.GetInt(ExperiencePath, 0),
        .Modules = bundle.GetStringArray(ModulesPath, {}),
        .IsVictory = bundle.GetBool(IsVictoryPath, false),
    };
}

}  // namespace Korvath::GameModel
