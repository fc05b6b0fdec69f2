/*
 * Feeds the frame-rate service made-up frame times and checks the statistics that come out, then
 * checks the median, percentile and average helpers on plain lists. The fixture sets the engine's
 * frame length, steps the engine and only then tells the service, so each tracked frame has a
 * known duration.
 */
#include <numeric>

#include <gtest/gtest.h>

#include "app/battle/flow/technical_data_service.h"
#include "engine/support/test_engine.h"

namespace Korvath::Testing {
namespace {

using namespace App;

class FrameRates : public testing::Test, public TestEngine {
protected:
    void Track(TimeSpan frame, int frames) {
        FrameLength = frame;
        for (int i = 0; i < frames; ++i) {
            Step();
            Service.TrackLateUpdate();
        }
    }

    TechnicalDataService Service{60};
};

TEST_F(FrameRates, EverySecondCountsItsFramesAndAFrameThatTookNoTimeAddsNoRate) {
    Track(TimeSpan::FromMilliseconds(50), 1);
    Service.StartTracking();
    // 100 frames of 50 ms make 5 seconds at 20 a second. The 2.5 s frame brings that to 7.5 s, and
    // the unfinished half second gets no bucket.
    Track(TimeSpan::FromMilliseconds(50), 100);
    Track(TimeSpan(), 3);
    Track(TimeSpan::FromMilliseconds(2500), 1);
    Service.FinishTracking();

    const auto& data = Service.Data();
    ASSERT_TRUE(data.has_value());
    // The long frame's own rate is 1 / 2.5 = 0.4, yet the least rate reported is 1.
    EXPECT_EQ(data->FpsMin, 1U);
    EXPECT_EQ(data->FpsMax, 20U);
    EXPECT_EQ(data->FpsMedian, 20U);
    ASSERT_EQ(data->FpsBuckets.size(), 31U);
    // Seven and a half seconds went by; the frames that took no time count towards theirs.
    EXPECT_EQ(std::accumulate(data->FpsBuckets.begin(), data->FpsBuckets.end(), 0U), 7U);
    EXPECT_EQ(data->FpsBuckets[0], 1U);

    const auto record = Service.GetDataForTrackWaveFinishTechnical();
    EXPECT_EQ(record.size(), 31U);
    EXPECT_TRUE(record.Contains("fps_bin_0") && record.Contains("fps_bin_30"));
}

TEST(FrameRateStatistics, MedianAndPercentilesOfSortedRates) {
    using namespace StatisticDataUtils;
    const std::vector<std::uint32_t> four{10, 20, 30, 40};
    const std::vector<std::uint32_t> three{10, 20, 30};
    const std::vector<std::uint32_t> two{7, 8};
    EXPECT_EQ(GetMedian(four), 25U);
    EXPECT_EQ(GetMedian(three), 20U);
    // The middle of 7 and 8 is 7.5, which loses its fraction.
    EXPECT_EQ(GetMedian(two), 7U);
    EXPECT_EQ(GetMedian({}), 0U);

    std::vector<std::uint32_t> rates(350);
    std::iota(rates.begin(), rates.end(), 0U);
    // Each rate equals its index, so the result shows the rank that was picked: 1% of 250 is 2.5
    // and gives 2, 1% of 350 is 3.5 and gives 4. Halves go to the even number.
    EXPECT_EQ(GetPercentile(std::span(rates).first(250), 1), 2U);
    EXPECT_EQ(GetPercentile(rates, 1), 4U);
    EXPECT_EQ(GetPercentile({}, 1), 0U);
    EXPECT_EQ(GetAverage(four), 25U);
}

}  // namespace
}  // namespace Korvath::Testing
