/*
 * Declares the calls through which game code reports events, from a general one that takes any
 * name to ones with a fixed name. The wave calls take ready properties, while the battle and
 * matchmaking calls take plain values and choose the keys themselves.
 */
#pragma once

#include "device/value.h"

// The single events that the game reports.
namespace Korvath::App::AnalyticsUtils {

// With `flush` left out, the event is handed over without asking the SDK to flush.
void TrackEvent(const std::string& name, const Device::Properties& properties = {}, bool flush = false);
void TrackSession();
void Flush();
// Not empty even when the SDK has no key: a fixed placeholder comes back instead.
[[nodiscard]] std::string GetDeviceKey();

void TrackWaveStart(const Device::Properties& properties);
void TrackWaveFinish(const Device::Properties& properties);
void TrackWaveFinishTechnical(const Device::Properties& properties);
/// `endType` is "normal", "leave" or "unexpected".
void TrackBattleFinish(const std::string& battleId, bool win, const std::string& endType, int wavesCount);
/// `result` is "success" or "fails".
void TrackMatchmaking(const std::optional<std::string>& battleId, const std::string& result, float seconds,
                      std::optional<bool> isBot, const std::optional<std::string>& enemyId, int tries);

void AttachEntityAttributes(const std::string& entityName, const std::string& entityValue,
                            const Device::Properties& properties);
void AttachBattleIdAttributes(const std::string& battleId, const Device::Properties& properties);

}  // namespace Korvath::App::AnalyticsUtils
