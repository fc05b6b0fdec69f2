/*
 * Gives the game one thin layer over the Tallyo SDK, so that callers need not know its event names
 * and property keys. The named events build their properties and pass through TrackEvent, which
 * hands them to the SDK and flushes only on request. Nothing is kept here between calls.
 */
#include "app/analytics/analytics_utils.h"

#include "device/sdk/tallyo.h"
#include "platform/numbers.h"

namespace Korvath::App::AnalyticsUtils {

using Device::Properties;
namespace Tallyo = Device::Tallyo;

void TrackEvent(const std::string& name, const Properties& properties, bool flush) {
    Tallyo::TrackEvent(name, properties);
    // The flush has to follow the event, or it would not cover it. The named events below leave it
    // off.
    if (flush) {
        Flush();
    }
}

void TrackSession() {
    Tallyo::TrackSession();
}

void Flush() {
    Tallyo::Flush();
}

std::string GetDeviceKey() {
    const auto key = Tallyo::GetDeviceKey().value_or("");
    // A missing key and an empty one both become this fixed text, so callers cannot tell the two
    // apart and need no check for an empty string.
    return key.empty() ? "devicekey_is_null_or_empty" : key;
}

void TrackWaveStart(const Properties& properties) {
    TrackEvent("player_wave_start", properties);
}

void TrackWaveFinish(const Properties& properties) {
    TrackEvent("player_wave_finish", properties);
}

void TrackWaveFinishTechnical(const Properties& properties) {
    // The event name has "waves" in the plural, so a search for the name of the event above does
    // not find it.
    TrackEvent("player_waves_finish_technical", properties);
}

void TrackBattleFinish(const std::string& battleId, bool win, const std::string& endType, int wavesCount) {
    TrackEvent("player_battle_finish", {{"battle_id", battleId},
                                        {"player_result", win ? "win" : "lose"},
                                        {"end_type", endType},
                                        {"waves", wavesCount}});
}

void TrackMatchmaking(const std::optional<std::string>& battleId, const std::string& result, float seconds,
                      std::optional<bool> isBot, const std::optional<std::string>& enemyId, int tries) {
    // The time comes in seconds and goes out in milliseconds, so 2.5 becomes 2500, the same unit
    // as the funnel's durations. The battle, the enemy and the bot flag are optional, so a search
    // that found nobody can be reported too.
    TrackEvent("matchmaking", {{"battle_id", battleId},
                               {"result", result},
                               {"duration", Numbers::Saturate(seconds * 1000)},
                               {"enemy_bot", isBot},
                               {"enemy_id", enemyId},
                               {"tries", tries}});
}

void AttachEntityAttributes(const std::string& entityName, const std::string& entityValue,
                            const Properties& properties) {
    Tallyo::AttachEntityAttributes(entityName, entityValue, properties);
}

void AttachBattleIdAttributes(const std::string& battleId, const Properties& properties) {
    AttachEntityAttributes("battle_id", battleId, properties);
}

}  // namespace Korvath::App::AnalyticsUtils
