#pragma once

#include "app/kernel/storey.h"
#include "device/value.h"

namespace Korvath::App {

namespace Funnels {
inline constexpr const char* StartApp = "start_app_funnel";
inline constexpr const char* Matchmaking = "matchmaking_funnel";
inline constexpr const char* PlayerBattle = "player_battle_funnel";
}  // namespace Funnels

/// One run through numbered steps. Each goes out as an event with the time since the step before it.
class AnalyticsFunnel {
public:
    static constexpr const char* StepParamKey = "step";
    static constexpr const char* DurationParamKey = "duration";
    static constexpr const char* FunnelIdParamKey = "funnel_id";

    AnalyticsFunnel(std::string eventName, std::string startStepName);
    /// Also sends the start step.
    AnalyticsFunnel(std::string eventName, std::string startStepName, bool firstStepSinceStartup);

    void SendStartStep(bool firstStepSinceStartup) { Send(_startStepName, _startStepName, firstStepSinceStartup); }
    /// A step is dropped when it repeats the last one, or when `previousStep` is given and was not the last.
    void Send(const std::string& currentStep, const std::optional<std::string>& previousStep = {},
              bool firstStepSinceStartup = false);
    /// It goes out with every later step.
    void AddCustomProperty(const std::string& name, Device::Value value) { _properties.Set(name, std::move(value)); }

private:
    Device::Properties _properties;
    std::string _eventName;
    std::string _startStepName;
    std::string _funnelId;
    std::optional<std::string> _previousStepName;
    float _previousStepTime = 0;
};

/// Keeps the open funnels by name, so that a run can go on in another scene.
class AnalyticsFunnelService final : public Storey {
public:
    static constexpr std::string_view TypeName = "Korvath.Services.AnalyticsFunnelService";

    /// Ends the run before it, and sends nothing.
    AnalyticsFunnel& CreateFunnel(const std::string& eventName, std::string startStepName) {
        return _funnels.Set(eventName, AnalyticsFunnel(eventName, std::move(startStepName)));
    }
    /// Null when none is open.
    [[nodiscard]] AnalyticsFunnel* GetFunnel(const std::string& eventName) { return _funnels.Find(eventName); }
    void ClearFunnel(const std::string& eventName) { _funnels.Remove(eventName); }

    void SendIfOpen(const std::string& eventName, const std::string& step) {
        if (auto* funnel = GetFunnel(eventName)) {
            funnel->Send(step);
        }
    }

private:
    OrderedMap<std::string, AnalyticsFunnel> _funnels;
};

}  // namespace Korvath::App
