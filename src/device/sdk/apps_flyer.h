#pragma once

#include "device/value.h"
#include "engine/scene/component.h"
#include "platform/enum_names.h"
#include "platform/event.h"

// Where the install came from. Main thread only.
namespace Korvath::Device {

/// The front of the attribution service's plugin.
namespace AttributionPlugin {

void Initialize(const std::string& devKey, const std::string& appId);
void Start();
void SetCustomerUserId(const std::string& userId);
/// Once started, the plugin answers by a message to the scene object of that name.
void RequestConversionData(std::string_view objectName);

}  // namespace AttributionPlugin

KORVATH_ENUM(AfTrafficType, Organic, Traffic, Retargeting);

struct AppsFlyerConversionData {
    std::optional<std::string> AfStatus = "Organic";
    std::optional<std::string> AfSiteId;
    std::optional<std::string> MediaSource;
    std::optional<std::string> Campaign;
    bool IsRetargeting = false;

    void Read(const Value& data);

    /// Both are "organic" for an organic install.
    [[nodiscard]] std::optional<std::string> AfCampaign() const;
    [[nodiscard]] std::optional<std::string> AfMediaSource() const;
    [[nodiscard]] AfTrafficType TrafficType() const;

    /// Kept across runs: -1 at first, and one more with each change of campaign.
    [[nodiscard]] static int AfCounter();
    static void SetAfCounter(int counter);

    /// Null until the first record arrives.
    [[nodiscard]] static const AppsFlyerConversionData* ConversionData();
    static void SetConversionData(const AppsFlyerConversionData& data);
    static void EmitConversionDataError(const std::string& error);

    /// The record, whether the campaign has changed, and the error. Either the record or the error is null.
    static Event<const AppsFlyerConversionData*, bool, const std::exception_ptr&>& DataChanged();
};

/// The link by which the application was opened.
struct AppsFlyerAttributionData {
    std::optional<std::string> Link;
    std::optional<std::string> Campaign;

    void Read(const Value& data);

    [[nodiscard]] static const AppsFlyerAttributionData* AttributionData();
    static void SetAttributionData(const AppsFlyerAttributionData& data);
    static void EmitAttributionDataError(const std::string& error);

    static Event<const AppsFlyerAttributionData*, const std::exception_ptr&>& DataChanged();
};

/// Asks the plugin for the conversion data and takes its messages.
class AppsFlyerTrackerCallbacks final : public Engine::Component {
public:
    static constexpr std::string_view ObjectName = "AppsFlyerTrackerCallbacks";

    /// A start-up hook: makes the object.
    static void Initialize();

    /// "onConversionDataSuccess", "onConversionDataFail", "onAppOpenAttribution", "onAppOpenAttributionFailure"
    bool OnMessage(std::string_view method, std::string_view argument) override;

private:
    void OnStarted() override { AttributionPlugin::RequestConversionData(ObjectName); }
};

namespace TallyoEventListener {
/// A start-up hook: each conversion record becomes user properties, and a new campaign the event "af_installs".
void Initialize();
}  // namespace TallyoEventListener

}  // namespace Korvath::Device
