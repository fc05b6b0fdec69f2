#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "app/ui/base/popups.h"
#include "device/value.h"

namespace Korvath::App {

namespace StatisticDataUtils {

/// Rounded down. The list must not be empty.
[[nodiscard]] std::uint32_t GetAverage(std::span<const std::uint32_t> list);
// Both are 0 for an empty list.
[[nodiscard]] std::uint32_t GetMedian(std::span<const std::uint32_t> sortedList);
[[nodiscard]] std::uint32_t GetPercentile(std::span<const std::uint32_t> sortedList, float percentile);

}  // namespace StatisticDataUtils

namespace BattleTechnicalDataSettings {

inline constexpr const char* ShowBattleTechnicalDataKey = "kvt_show_battle_technical_data";

/// This build never shows the statistics, whatever has been stored.
[[nodiscard]] constexpr bool IsEnabled() {
    return false;
}
void SetEnabled(bool isEnabled);

}  // namespace BattleTechnicalDataSettings

/// Measures how smoothly a wave is drawn, in real time. Tracking allocates nothing.
class TechnicalDataService {
public:
    struct Properties {
        static constexpr const char* FpsMinKey = "fps/min";
        static constexpr const char* FpsMaxKey = "fps/max";
        static constexpr const char* FpsAverageKey = "fps/average";
        static constexpr const char* FpsMedianKey = "fps/median";
        static constexpr const char* FpsPercentile1Key = "fps/percentile1";
        static constexpr const char* FpsPercentile01Key = "fps/percentile01";
        static constexpr std::array All{FpsMinKey,    FpsMaxKey,         FpsAverageKey,
                                        FpsMedianKey, FpsPercentile1Key, FpsPercentile01Key};
    };

    struct FpsData {
        std::uint32_t FpsMin = 0;
        std::uint32_t FpsMax = 0;
        std::uint32_t FpsAverage = 0;
        std::uint32_t FpsMedian = 0;
        std::uint32_t FpsPerc1 = 0;
        std::uint32_t FpsPerc01 = 0;
        /// How many seconds had that many frames; the last bucket also counts those with more. Empty without frames.
        std::span<const std::uint32_t> FpsBuckets{};
    };

    /// The statistics cover the first 60 frames for each of these seconds; the buckets cover the whole wave.
    explicit TechnicalDataService(float waveDuration);

    void StartTracking();
    void TrackLateUpdate();
    void FinishTracking();

    /// Of the last finished wave; nothing while tracking.
    [[nodiscard]] const std::optional<FpsData>& Data() const { return _data; }
    [[nodiscard]] Device::Properties GetDataForTrackWaveFinishTechnical() const;
    /// Nothing unless the statistics are switched on.
    [[nodiscard]] std::optional<PopupParameters> GetDataForPopup() const;

private:
    static constexpr int TopBucket = 30;

    void CalculateResultData();

    std::size_t _historyCapacity;
    std::vector<std::uint32_t> _frameTimeHistory;
    std::array<std::uint32_t, TopBucket + 1> _fpsBuckets{};
    int _framesCount = 0;
    float _framesTimer = 0;
    bool _isActive = false;
    std::optional<FpsData> _data;
};

}  // namespace Korvath::App
