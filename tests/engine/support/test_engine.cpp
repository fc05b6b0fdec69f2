/*
 * Runs an engine by hand: every wait comes down to Step, which moves the manual clock by one frame
 * and then runs that frame.
 */
#include "engine/support/test_engine.h"

#include <gtest/gtest.h>

namespace Korvath::Testing {

TestEngine::TestEngine(std::filesystem::path assetRoot) : _assetRoot(std::move(assetRoot)) {
    Restart();
}

TestEngine::~TestEngine() {
    // Stopping first brings errors logged during shutdown into the check below.
    Stop();
    for (const auto& error : Logged.Errors()) {
        ADD_FAILURE() << "Unexpected error in the log: " << error;
    }
}

void TestEngine::Restart() {
    // emplace destroys a running engine before it builds the next, so two never share the data
    // folder.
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
    // Rounds up to whole frames: with frames of 0.02 s, 0.05 s takes three.
    const auto end = Clock.Monotonic() + TimeSpan::FromSeconds(seconds);
    while (Clock.Monotonic() < end) {
        Step();
    }
}

void TestEngine::StepUntil(const std::function<bool()>& condition, std::source_location where) {
    StepUntil(condition, {}, where);
}

void TestEngine::StepUntil(const std::function<bool()>& condition, const std::function<std::string()>& seen,
                           std::source_location where) {
    WaitUntil(condition, [this] { Step(); }, seen, where);
}

}  // namespace Korvath::Testing
