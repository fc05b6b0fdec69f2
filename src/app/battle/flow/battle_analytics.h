#pragma once

#include <string>
#include <vector>

#include "battle/definitions/battle_definition.h"
#include "device/value.h"

namespace Korvath::GameModel {
struct KvtBattleDefinition;
}

namespace Korvath::App {

class IBattleCatalogService;
class IKernel;

// What a battle reports of its waves. Those that take the kernel report the current one.
namespace BattleAnalytics {

/// Throws `InvalidOperationException` when no game has been found, or its battle is over.
[[nodiscard]] const GameModel::KvtBattleDefinition& RequireGame(const IKernel& kernel);

/// The game's id and the wave's number, from 1.
[[nodiscard]] std::string WaveId(const IKernel& kernel);

/// "kiln_3@plating_3|thorn_2"
[[nodiscard]] std::string Summarize(const std::vector<Battle::BattleDefinition::Robot>& robots);

/// If the battle's funnel is open.
void SendFunnelStep(const IKernel& kernel, const std::string& step);

void TrackWaveStart(const IKernel& kernel);
void TrackWaveFinish(const IKernel& kernel, Device::Properties frameRates);

}  // namespace BattleAnalytics

}  // namespace Korvath::App
