/*
 * Reports the start and finish of the current wave, gathering what it needs from the kernel at the
 * time of the call. Each report first moves the battle's funnel on, if one is open, and then sends
 * the wave's own events through AnalyticsUtils. The events share a battle id and a wave id made in
 * one place, so they can be joined. The game must still be there when a wave is reported, or
 * RequireGame throws.
 */
#include "app/battle/flow/battle_analytics.h"

#include <fmt/core.h>

#include "app/analytics/analytics_funnel.h"
#include "app/analytics/analytics_utils.h"
#include "app/match/battle_catalog.h"
#include "app/match/battle_parameters.h"
#include "app/match/matchmaking_service.h"

namespace Korvath::App::BattleAnalytics {

namespace {

// The service counts waves from 0 and reports count from 1. Use this for what is sent, and the raw
// Wave() for indexing.
int WaveNumber(const IKernel& kernel) {
    return kernel.Locate<IBattleParametersService>().Wave() + 1;
}

Device::Properties WaveProperties(const IKernel& kernel) {
    return {{"battle_id", std::string(RequireGame(kernel).GameId)},
            {"wave_id", WaveId(kernel)},
            {"wave_count", WaveNumber(kernel)}};
}

}  // namespace

const GameModel::KvtBattleDefinition& RequireGame(const IKernel& kernel) {
    using Game = GameModel::KvtBattleDefinition;
    const auto* game = kernel.RequireProperty<Game>();
    return game ? *game
                : throw InvalidOperationException(fmt::format("Property of type {} not found", KernelName<Game>));
}

std::string WaveId(const IKernel& kernel) {
    // In the game "abc", the first wave, with Wave() at 0, gets "abc_1".
    return RequireGame(kernel).GameId + "_" + std::to_string(WaveNumber(kernel));
}

std::string Summarize(const std::vector<Battle::BattleDefinition::Robot>& robots) {
    std::string summary;
    for (const auto& robot : robots) {
        // An empty id marks a slot without a robot, which adds no text.
        if (robot.id.empty()) {
            continue;
        }
        summary += fmt::format("{}_{}", robot.id, robot.level);
        for (const auto& ability : robot.moduleAbilities) {
            // Abilities carry the robot's level, as they have none of their own here. A robot
            // "kiln" of level 3 with "plating" and an empty ability gives "kiln_3@plating_3".
            summary += ability.empty() ? "" : fmt::format("@{}_{}", ability, robot.level);
        }
        summary += &robot == &robots.back() ? "" : "|";
    }
    return summary;
}

void SendFunnelStep(const IKernel& kernel, const std::string& step) {
    // No previous step is named, so only an immediate repeat is dropped. A second wave's start
    // goes out again, because the first wave's finish came between.
    kernel.Locate<AnalyticsFunnelService>().SendIfOpen(Funnels::PlayerBattle, step);
}

void TrackWaveStart(const IKernel& kernel) {
    SendFunnelStep(kernel, "06_wave_start");

    const auto& catalog = kernel.Locate<IBattleCatalogService>();
    const auto& parameters = kernel.Locate<IBattleParametersService>();
    const auto& squad = parameters.BattleDefinition().playerRobots;
    // Indexed with the raw wave, from 0; `at` throws if the definition has no such wave.
    const auto& enemies = parameters.BattleDefinition().enemyWaves.at(parameters.Wave()).enemyRobots;
    const auto& opponent = RequireGame(kernel).Opponents.at(0);
    const bool isBot = GameModel::Bot::IsBot(std::string_view(opponent.PlayerId));

    auto properties = WaveProperties(kernel);
    properties.Set("player_robots", Summarize(squad));
    properties.Set("player_power", catalog.GetTotalPower(squad));
    // Bots are reported by their bot id and people by their player id, so this value has to be
    // read together with the flag below.
    properties.Set("enemy_id", std::string(isBot ? opponent.BotId : opponent.PlayerId));
    properties.Set("enemy_is_bot", isBot);
    properties.Set("enemy_robots", Summarize(enemies));
    properties.Set("enemy_power", catalog.GetTotalPower(enemies));
    AnalyticsUtils::TrackWaveStart(properties);
}

void TrackWaveFinish(const IKernel& kernel, Device::Properties frameRates) {
    SendFunnelStep(kernel, "07_wave_finish");

    auto properties = WaveProperties(kernel);
    // One event goes out for each slot of the squad. The same properties are reused and only
    // "robot" is replaced; an empty slot is still sent, with an empty value, so the number of
    // events matches the squad's size.
    for (const auto& robot : kernel.Locate<IBattleParametersService>().BattleDefinition().playerRobots) {
        properties.Set("robot", robot.id.empty() ? Device::Value() : Device::Value(robot.id));
        AnalyticsUtils::TrackWaveFinish(properties);
    }

    // The frame rates go out once per wave, not per robot. They were passed by value, so the ids
    // added here do not reach the caller's copy.
    frameRates.Set("battle_id", std::string(RequireGame(kernel).GameId));
    frameRates.Set("wave_id", WaveId(kernel));
    AnalyticsUtils::TrackWaveFinishTechnical(frameRates);
}

}  // namespace Korvath::App::BattleAnalytics
