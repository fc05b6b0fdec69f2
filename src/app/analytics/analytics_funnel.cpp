/*
 * Turns the steps of one run into analytics events that share an id made once per object, so that
 * they can be joined. Both the start step and later ones go through Send, which first decides
 * whether the step counts and only then moves the remembered step and time on. A dropped step
 * therefore leaves the next duration measured from the last one sent.
 */
#include "app/analytics/analytics_funnel.h"

#include "app/analytics/analytics_utils.h"
#include "app/kernel/trace.h"
#include "engine/frame_time.h"
#include "platform/guid.h"
#include "platform/numbers.h"

namespace Korvath::App {

AnalyticsFunnel::AnalyticsFunnel(std::string eventName, std::string startStepName)
    : _eventName(std::move(eventName)),
      _startStepName(std::move(startStepName)),
      _funnelId(Guid::NewGuid().ToString()) {}

AnalyticsFunnel::AnalyticsFunnel(std::string eventName, std::string startStepName, bool firstStepSinceStartup)
    : AnalyticsFunnel(std::move(eventName), std::move(startStepName)) {
    SendStartStep(firstStepSinceStartup);
}

void AnalyticsFunnel::Send(const std::string& currentStep, const std::optional<std::string>& previousStep,
                           bool firstStepSinceStartup) {
    const bool followsOn = !previousStep || previousStep == _previousStepName;
    // The start step passes even when it does not follow on, since it names itself as the step
    // before, which a new funnel has not seen.
    if (currentStep == _previousStepName || (!followsOn && currentStep != _startStepName)) {
        return;
    }
    const auto now = static_cast<float>(Engine::Time().RealtimeSinceStartup());
    // A start at 12 s reports 12000 ms with the flag and 0 without it; a next step at 15.5 s then
    // reports 3500.
    const float duration = followsOn ? now - _previousStepTime : (firstStepSinceStartup ? now : 0);
    _previousStepName = currentStep;
    _previousStepTime = now;

    _properties.Set(StepParamKey, currentStep);
    _properties.Set(DurationParamKey, Numbers::Saturate(duration * 1000));
    _properties.Set(FunnelIdParamKey, _funnelId);
    AnalyticsUtils::TrackEvent(_eventName, _properties, true);
    Trace("AnalyticsFunnel")
        .Info("Funnel: [{}], step [{}], duration [{}], timeSinceStartup = {}", _eventName, currentStep,
              Numbers::ToText(duration), Numbers::ToText(now));
}

}  // namespace Korvath::App
