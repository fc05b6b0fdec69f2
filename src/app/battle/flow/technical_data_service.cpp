/*
 * Gathers frame rates during a wave and condenses them into statistics for analytics and a popup.
 * StartTracking clears everything, TrackLateUpdate adds one frame per call, and FinishTracking
 * computes the result that both getters read.
 */
#include "app/battle/flow/technical_data_service.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "engine/frame_time.h"
#include "engine/preference_store.h"

namespace Korvath::App {

std::uint32_t StatisticDataUtils::GetAverage(std::span<const std::uint32_t> list) {
    // Summed in 64 bits, as many 32-bit values could overflow their own type.
    return static_cast<std::uint32_t>(std::accumulate(list.begin(), list.end(), std::uint64_t{0}) / list.size());
}

std::uint32_t StatisticDataUtils::GetMedian(std::span<const std::uint32_t> sortedList) {
    const auto count = sortedList.size();
    // For an odd count both indices are the same; for 4 values they are 1 and 2. The midpoint
    // cannot overflow, and 30 and 31 give 30.
    return count == 0 ? 0 : std::midpoint(sortedList[(count - 1) / 2], sortedList[count / 2]);
}

std::uint32_t StatisticDataUtils::GetPercentile(std::span<const std::uint32_t> sortedList, float percentile) {
    if (sortedList.empty()) {
        return 0;
    }
    // Of 1800 values, 1 percent gives index 18 and 0.1 percent gives 1.8, rounded to 2. The clamp
    // keeps 100 percent on the last value.
    const auto position = std::lrint(percentile * 0.01f * static_cast<float>(sortedList.size()));
    return sortedList[std::clamp<long>(position, 0, std::ssize(sortedList) - 1)];
}

void BattleTechnicalDataSettings::SetEnabled(bool isEnabled) {
    Engine::Preferences().SetInt(ShowBattleTechnicalDataKey, isEnabled ? 1 : 0);
}

TechnicalDataService::TechnicalDataService(float waveDuration)
    : _historyCapacity(static_cast<std::size_t>(std::ceil(std::max(waveDuration, 0.0f) * 60))) {
    _frameTimeHistory.reserve(_historyCapacity);
}

void TechnicalDataService::StartTracking() {
    _fpsBuckets = {};
    _frameTimeHistory.clear();
    _framesCount = 0;
    _framesTimer = 0;
    _data.reset();
    _isActive = true;
}

void TechnicalDataService::TrackLateUpdate() {
    if (!_isActive) {
        return;
    }
    const float frameTime = Engine::Time().UnscaledDeltaTime();
    // Closes a bucket for each full second. If a frame takes the timer to 2.75, the first bucket
    // gets the frames counted so far, the second gets 0, and 0.75 stays. The frame itself counts
    // towards the second that is still open.
    for (_framesTimer += frameTime; 1 - _framesTimer < std::numeric_limits<float>::epsilon(); _framesTimer -= 1) {
        ++_fpsBuckets[std::min(std::exchange(_framesCount, 0), TopBucket)];
    }
    ++_framesCount;
    // A frame of no length has no rate, and the limit keeps the list within its reserved memory.
    if (frameTime > 0 && _frameTimeHistory.size() < _historyCapacity) {
        _frameTimeHistory.push_back(static_cast<std::uint32_t>(std::ceil(1 / frameTime)));
    }
}

void TechnicalDataService::FinishTracking() {
    _isActive = false;
    CalculateResultData();
}

void TechnicalDataService::CalculateResultData() {
    using namespace StatisticDataUtils;
    auto& rates = _frameTimeHistory;
    // The first and last values serve as minimum and maximum, and the median and percentiles need
    // ascending order.
    std::ranges::sort(rates);
    // FpsBuckets only views the array of this service, so StartTracking drops the result when it
    // clears the counts.
    _data = rates.empty() ? FpsData{}
                          : FpsData{.FpsMin = rates.front(),
                                    .FpsMax = rates.back(),
                                    .FpsAverage = GetAverage(rates),
                                    .FpsMedian = GetMedian(rates),
                                    .FpsPerc1 = GetPercentile(rates, 1),
                                    .FpsPerc01 = GetPercentile(rates, 0.1f),
                                    .FpsBuckets = _fpsBuckets};
}

Device::Properties TechnicalDataService::GetDataForTrackWaveFinishTechnical() const {
    Device::Properties record;
    // Without a finished wave the record stays empty.
    for (std::size_t i = 0; _data && i < _data->FpsBuckets.size(); ++i) {
        record.Set("fps_bin_" + std::to_string(i), std::uint64_t{_data->FpsBuckets[i]});
    }
    return record;
}

std::optional<PopupParameters> TechnicalDataService::GetDataForPopup() const {
    if (!BattleTechnicalDataSettings::IsEnabled() || !_data) {
        return std::nullopt;
    }
    return PopupParameters{
        {Properties::FpsMinKey, _data->FpsMin},           {Properties::FpsMaxKey, _data->FpsMax},
        {Properties::FpsAverageKey, _data->FpsAverage},   {Properties::FpsMedianKey, _data->FpsMedian},
        {Properties::FpsPercentile1Key, _data->FpsPerc1}, {Properties::FpsPercentile01Key, _data->FpsPerc01}};
}

}  // namespace Korvath::App
