/*
 * Sends funnel steps through the service and reads them back from the recorded Java calls,
 * checking order, timing, run ids and custom properties. Time moves only as the tests step the
 * engine, so the expected durations follow from the steps taken.
 */
#include "app/analytics/analytics_funnel.h"

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include "device/sdk/tallyo.h"
#include "engine/support/test_engine.h"
#include "host/android/desktop_android.h"
#include "host/android/support/java_calls.h"

namespace Korvath::App {
namespace {

using namespace testing;

class AnalyticsFunnelTest : public Test, public Testing::TestEngine {
protected:
    AnalyticsFunnelTest() {
        Android::InstallDesktopClasses();
        Device::Tallyo::Setup("funnel-test");
    }

    /// The properties of every event of that name, once those in flight have arrived.
    std::vector<nlohmann::json> Sent(const std::string& event) {
        Testing::AwaitQueuedAnalytics(*this);
        std::vector<nlohmann::json> sent;
        for (const auto& call : Java.Of("trackEvent")) {
            // The first argument of the call is the event's name and the second its properties as
            // JSON text.
            if (call.Arguments[0].As<std::string>() == event) {
                sent.push_back(nlohmann::json::parse(call.Arguments[1].As<std::string>()));
            }
        }
        return sent;
    }

    AnalyticsFunnelService Funnels;
    Testing::JavaCalls Java;
};

TEST_F(AnalyticsFunnelTest, EachStepIsTimedFromTheOneBeforeAndOneOutOfTurnIsDropped) {
    StepFor(12.5);
    auto& funnel = Funnels.CreateFunnel(Funnels::StartApp, "01_app_start");
    funnel.SendStartStep(true);
    StepFor(2);
    funnel.Send("02_connect_start");
    funnel.Send("02_connect_start");
    // The second argument names the step that must have come just before. The last one sent was
    // 02_connect_start, so this one is dropped, as is the repeat above: four sends leave two
    // events.
    funnel.Send("04_auth_success", "03_connect_success");

    const auto sent = Sent(Funnels::StartApp);
    ASSERT_THAT(sent, SizeIs(2));
    EXPECT_EQ(sent[0]["step"], "01_app_start");
    EXPECT_NEAR(sent[0]["duration"].get<int>(), 12'500, 20) << "the first step since start-up counts from then";
    EXPECT_EQ(sent[1]["step"], "02_connect_start");
    EXPECT_NEAR(sent[1]["duration"].get<int>(), 2'000, 20);
    EXPECT_EQ(sent[0]["funnel_id"], sent[1]["funnel_id"]);
}

TEST_F(AnalyticsFunnelTest, ANewRunOfAFunnelHasAnIdOfItsOwnAndACustomPropertyLasts) {
    Funnels.CreateFunnel(Funnels::PlayerBattle, "01_go_to_enemy_view").SendStartStep(false);
    StepFor(1);
    // Creating a funnel under a name already in use starts a new run with a new id. The second
    // that has passed is not counted, so its start step has a duration of 0.
    auto& again = Funnels.CreateFunnel(Funnels::PlayerBattle, "01_go_to_enemy_view");
    again.AddCustomProperty("battle_id", "game-7");
    again.SendStartStep(false);
    again.Send("02_go_to_choose-squad");
    Funnels.ClearFunnel(Funnels::PlayerBattle);
    EXPECT_THAT(Funnels.GetFunnel(Funnels::PlayerBattle), IsNull());

    const auto sent = Sent(Funnels::PlayerBattle);
    ASSERT_THAT(sent, SizeIs(3));
    EXPECT_EQ(sent[1]["duration"], 0) << "a start step that is not the first since start-up";
    EXPECT_NE(sent[0]["funnel_id"], sent[1]["funnel_id"]);
    EXPECT_EQ(sent[1]["funnel_id"], sent[2]["funnel_id"]);
    // The property was added to the second run, so it does not reach the event already sent by the
    // first.
    EXPECT_FALSE(sent[0].contains("battle_id"));
    EXPECT_EQ(sent[2]["battle_id"], "game-7");
}

}  // namespace
}  // namespace Korvath::App
