#include "device/sdk/apps_flyer.h"

#include "common/responses.h"
#include "device/sdk/tallyo.h"
#include "engine/java/java_object.h"
#include "engine/log.h"
#include "engine/preference_store.h"
#include "engine/process_state.h"
#include "engine/scene/scene_object.h"

namespace Korvath::Device {
namespace {

using namespace Engine;

constexpr auto PluginClassName = "com.talvenor.attribution.AttributionPlugin";
constexpr auto CampaignKey = "AppsFlyerConversionDataCampaign";
constexpr auto CounterKey = "AppsFlyerConversionDataCounter";

struct Records final : ProcessState {
    std::optional<AppsFlyerConversionData> Conversion;
    Event<const AppsFlyerConversionData*, bool, const std::exception_ptr&> ConversionChanged;
    std::optional<AppsFlyerAttributionData> Attribution;
    Event<const AppsFlyerAttributionData*, const std::exception_ptr&> AttributionChanged;
};

bool IsOrganic(const AppsFlyerConversionData& data) {
    return data.AfStatus == "Organic";
}

template <typename Record>
Record ParseRecord(std::string_view json) {
    Record record;
    record.Read(ParseJson(json));
    return record;
}

void Attach(const AppsFlyerConversionData& data, bool tracksInstall) {
    const Properties properties{{"af_traffic_type", Text::ToLower(NameOf(data.TrafficType()))},
                                {"af_media_source", data.AfMediaSource()},
                                {"af_campaign", data.AfCampaign()},
                                {"af_counter", AppsFlyerConversionData::AfCounter()}};
    Tallyo::AttachProperties(properties);
    if (tracksInstall) {
        Tallyo::TrackEvent("af_installs", properties);
    }
}

}  // namespace

void AttributionPlugin::Initialize(const std::string& devKey, const std::string& appId) {
    JavaClass(PluginClassName).CallStatic("initialize", devKey, appId);
}

void AttributionPlugin::Start() {
    JavaClass(PluginClassName).CallStatic("start");
}

void AttributionPlugin::SetCustomerUserId(const std::string& userId) {
    JavaClass(PluginClassName).CallStatic("setCustomerUserId", userId);
}

void AttributionPlugin::RequestConversionData(std::string_view objectName) {
    JavaClass(PluginClassName).CallStatic("requestConversionData", objectName);
}

void AppsFlyerConversionData::Read(const Value& data) {
    data.ReadMember("af_status", AfStatus);
    data.ReadMember("af_siteid", AfSiteId);
    data.ReadMember("media_source", MediaSource);
    data.ReadMember("campaign", Campaign);
    data.ReadMember("is_retargeting", IsRetargeting);
}

std::optional<std::string> AppsFlyerConversionData::AfCampaign() const {
    return IsOrganic(*this) ? "organic" : Campaign;
}

std::optional<std::string> AppsFlyerConversionData::AfMediaSource() const {
    return IsOrganic(*this) ? "organic" : MediaSource;
}

AfTrafficType AppsFlyerConversionData::TrafficType() const {
    return IsRetargeting      ? AfTrafficType::Retargeting
           : IsOrganic(*this) ? AfTrafficType::Organic
                              : AfTrafficType::Traffic;
}

int AppsFlyerConversionData::AfCounter() {
    return Preferences().GetInt(CounterKey, -1);
}

void AppsFlyerConversionData::SetAfCounter(int counter) {
    Preferences().SetInt(CounterKey, counter);
}

const AppsFlyerConversionData* AppsFlyerConversionData::ConversionData() {
    const auto& data = StateOf<Records>()->Conversion;
    return data ? &*data : nullptr;
}

void AppsFlyerConversionData::SetConversionData(const AppsFlyerConversionData& data) {
    const auto campaign = data.AfCampaign().value_or("");
    const bool hasChanged = !Preferences().HasKey(CampaignKey) || Preferences().GetString(CampaignKey) != campaign;
    if (hasChanged) {
        SetAfCounter(AfCounter() + 1);
        Preferences().SetString(CampaignKey, campaign);
    }
    StateOf<Records>()->Conversion = data;
    DataChanged().Raise(&data, hasChanged, nullptr);
}

void AppsFlyerConversionData::EmitConversionDataError(const std::string& error) {
    DataChanged().Raise(nullptr, false, Common::Failure(error));
}

Event<const AppsFlyerConversionData*, bool, const std::exception_ptr&>& AppsFlyerConversionData::DataChanged() {
    return StateOf<Records>()->ConversionChanged;
}

void AppsFlyerAttributionData::Read(const Value& data) {
    data.ReadMember("link", Link);
    data.ReadMember("campaign", Campaign);
}

const AppsFlyerAttributionData* AppsFlyerAttributionData::AttributionData() {
    const auto& data = StateOf<Records>()->Attribution;
    return data ? &*data : nullptr;
}

void AppsFlyerAttributionData::SetAttributionData(const AppsFlyerAttributionData& data) {
    StateOf<Records>()->Attribution = data;
    DataChanged().Raise(&data, nullptr);
}

void AppsFlyerAttributionData::EmitAttributionDataError(const std::string& error) {
    DataChanged().Raise(nullptr, Common::Failure(error));
}

Event<const AppsFlyerAttributionData*, const std::exception_ptr&>& AppsFlyerAttributionData::DataChanged() {
    return StateOf<Records>()->AttributionChanged;
}

void AppsFlyerTrackerCallbacks::Initialize() {
    auto& object = SceneObject::Create(std::string(ObjectName));
    object.KeepAcrossScenes();
    object.Add<AppsFlyerTrackerCallbacks>();
}

bool AppsFlyerTrackerCallbacks::OnMessage(std::string_view method, std::string_view argument) {
    if (method == "onConversionDataSuccess") {
        if (argument.empty()) {
            Log::Warning("[AppsFlyer] got empty conversion data");
        } else {
            AppsFlyerConversionData::SetConversionData(ParseRecord<AppsFlyerConversionData>(argument));
        }
    } else if (method == "onConversionDataFail") {
        AppsFlyerConversionData::EmitConversionDataError(std::string(argument));
    } else if (method == "onAppOpenAttribution") {
        AppsFlyerAttributionData::SetAttributionData(ParseRecord<AppsFlyerAttributionData>(argument));
    } else if (method == "onAppOpenAttributionFailure") {
        AppsFlyerAttributionData::EmitAttributionDataError(std::string(argument));
    } else {
        return false;
    }
    return true;
}

void TallyoEventListener::Initialize() {
    if (const auto* known = AppsFlyerConversionData::ConversionData()) {
        Attach(*known, false);
    }
    const auto forward = [](const AppsFlyerConversionData* data, bool hasChanged, const std::exception_ptr& error) {
        if (data && !error) {
            Attach(*data, hasChanged);
        }
    };
    AppsFlyerConversionData::DataChanged().Subscribe(forward).Detach();
}

}  // namespace Korvath::Device
