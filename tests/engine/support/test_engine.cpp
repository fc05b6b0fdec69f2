#include "engine/support/test_engine.h"

#include <gtest/gtest.h>

#include "support/waiting.h"

namespace Korvath::Testing {

TestEngine::TestEngine(std::filesystem::path assetRoot) : _assetRoot(std::move(assetRoot)) {
    Restart();
}

TestEngine::~TestEngine() {
    Stop();
    for (const auto& error : Logged.Errors()) {
        ADD_FAILURE() << "Unexpected error in the log: " << error;
    }
}

void TestEngine::Restart() {
    _runtime.emplace(Engine::RuntimeSettings{.Clock = &Clock,
                                             .AssetRoot = _assetRoot,
                                             .DataFolder = DataFolder.Path(),
                                             .PreferencesFile = DataFolder / "preferences.json"});
}

void TestEngine::Step(int frames) {
    for (int i = 0; i < frames; ++i) {
        Clock.Advance(FrameLength);
        _runtime->Step();
    }
}

void TestEngine::StepFor(double seconds) {
    const auto end = Clock.Monotonic() + TimeSpan::FromSeconds(seconds);
    while (Clock.Monotonic() < end) {
        Step();
    }
}

void TestEngine::StepUntil(const std::function<bool()>& condition) {
    if (!Eventually(condition, [this] { Step(); })) {
        throw TimeoutException("The condition that the test waits for never came true.");
    }
}

}  // namespace Korvath::Testing
