/*
 * Checks that keys authored in a scene's settings arrive at the SDKs and stay out of the log. A
 * component is spawned from JSON holding the keys, its services are pushed onto a kernel, and the
 * Java calls they cause are recorded. The recorded calls and the logged texts are then searched
 * for the same keys.
 */
#include "app/sdk/sdk_services.h"

#include <fmt/core.h>
#include <gmock/gmock.h>

#include "app/kernel/registration.h"
#include "engine/scene/field.h"
#include "engine/scene/support/scene_test.h"
#include "host/android/desktop_android.h"
#include "host/android/support/java_calls.h"

namespace Korvath::App {
namespace {

using namespace testing;

/// The wrappers whose settings hold keys, authored as the first scene authors them.
struct SdkSettings final : Engine::Component {
    void Read(Engine::Field& data) override {
        data.Require("zelk", Zelk);
        data.Require("tallyo", Tallyo);
        data.Require("appsFlyer", AppsFlyer);
    }

    AuthoredStorey<ZelkService> Zelk;
    AuthoredStorey<TallyoService> Tallyo;
    AuthoredStorey<AppsFlyerService> AppsFlyer;
};

class SdkServicesTest : public Test, public Testing::TestEngine {
protected:
    // Installed before the test body runs, so the desktop classes are in place when the services
    // make their first Java calls.
    SdkServicesTest() { Android::InstallDesktopClasses(); }

    Testing::JavaCalls Java;
};

TEST_F(SdkServicesTest, KeysAreSettingsThatReachTheirSdksAndNoLog) {
    // A service built in code, without authored settings, has no secret to fall back on.
    EXPECT_THAT(ZelkService().AppSecret(), IsEmpty()) << "no deployment has given one";

    constexpr const char* sdkKey = "40917355218846102273";
    constexpr const char* appSecret = "0d15cbe1c754ba7471a4fbdf7ea6f3b7";
    constexpr const char* releaseToken = "6f1c2a9e-51d3-4b7e-8a09-3c2d4e5f6a7b";
    constexpr const char* devKey = "Qm7TzR2kVx9LpW4sNc8HjE";
    KORVATH_REGISTER(SdkSettings);
    auto& settings = *Testing::Spawn(fmt::format(R"({{"SdkSettings": {{
        "zelk": {{"sdkKey": "{}", "androidAppSecret": "{}"}},
        "tallyo": {{"releaseToken": "{}"}},
        "appsFlyer": {{"devKey": "{}", "appId": "com.korvath.game"}}}}}})",
                                                 sdkKey, appSecret, releaseToken, devKey))
                          .Get<SdkSettings>();

    const auto kernel = std::make_shared<Kernel>();
    const std::vector<std::shared_ptr<IStorey>> wrappers{settings.Zelk, settings.Tallyo, settings.AppsFlyer};
    for (const auto& storey : wrappers) {
        Await(kernel->Push(storey, {}));
    }
    // Pushing the services isn't enough: the test steps on until both calls have been recorded,
    // since a search made earlier could miss a key still on its way.
    StepUntil([&] { return !Java.Of("setup").empty() && !Java.Of("setCustomerUserId").empty(); },
              [&] {
                  return fmt::format("both a setup and a setCustomerUserId, but they were called {} and {} times",
                                     Java.Of("setup").size(), Java.Of("setCustomerUserId").size());
              });

    const auto calls = Text::Join(Java.Texts(""), "\n");
    // The two checks belong together. A key absent from the log proves little unless the same key
    // was really used, which its presence in the Java calls shows.
    for (const auto* secret : {sdkKey, appSecret, releaseToken, devKey}) {
        EXPECT_THAT(calls, HasSubstr(secret));
        EXPECT_THAT(Logged.Texts(), Each(Not(HasSubstr(secret))));
    }
    kernel->Dispose();
}

}  // namespace
}  // namespace Korvath::App
