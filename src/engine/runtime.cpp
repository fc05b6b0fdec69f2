#include "engine/runtime.h"

#include <algorithm>

#include "engine/log.h"
#include "platform/thread_pool.h"
#include "platform/unhandled.h"

namespace Korvath::Engine {
namespace {

std::atomic<Runtime*> current = nullptr;

void RaiseGuarded(const Event<>& event) {
    event.ForEach([](const auto& handler) { RunGuarded(handler); });
}

}  // namespace

Runtime::Runtime(RuntimeSettings settings)
    : _settings(std::move(settings)),
      _unhandledErrors(UnhandledErrors().Subscribe(Log::Exception)),
      _time(*_settings.Clock),
      _preferences(_settings.PreferencesFile) {
    current = this;
}

Runtime::~Runtime() {
    _isStopping = true;
    RaiseGuarded(_stopping);
    while (!_services.empty()) {
        const auto newest = std::move(_services.back());
        _services.pop_back();
    }
    ThreadPool::Shared().Drain();
    RunGuarded([this] { _preferences.Save(); });
    current = nullptr;
}

Runtime& Runtime::Current() {
    auto* runtime = current.load();
    if (!runtime) {
        throw InvalidOperationException("The engine is not running.");
    }
    return *runtime;
}

bool Runtime::Exists() {
    return current != nullptr;
}

void Runtime::Step() {
    _time.BeginFrame();
    Run(Phase::Input);
    while (_time.NextFixedStep()) {
        Run(Phase::FixedUpdate);
    }
    Run(Phase::Update);
    _mainThread.RunPending();
    _waits.ResumeAfterUpdate();
    Run(Phase::Animation);
    Run(Phase::LateUpdate);
    Run(Phase::Draw);
    _waits.ResumeAtEndOfFrame();
    Run(Phase::Destruction);
    RunGuarded([this] { _preferences.SaveChanges(); });
}

Subscription Runtime::On(Phase phase, std::function<void()> handler) {
    return _phases[static_cast<int>(phase)].Subscribe(std::move(handler));
}

void Runtime::Run(Phase phase) {
    RaiseGuarded(_phases[static_cast<int>(phase)]);
}

void* Runtime::AddService(TypeKey key, std::shared_ptr<void> instance) {
    if (FindService(key)) {
        throw InvalidOperationException("The service is already installed.");
    }
    return _services.emplace_back(Service{key, std::move(instance)}).Instance.get();
}

void* Runtime::FindService(TypeKey key) const {
    const auto found = std::ranges::find(_services, key, &Service::Key);
    return found == _services.end() ? nullptr : found->Instance.get();
}

FrameTime& Time() {
    return Runtime::Current().Time();
}

PreferenceStore& Preferences() {
    return Runtime::Current().Preferences();
}

}  // namespace Korvath::Engine
