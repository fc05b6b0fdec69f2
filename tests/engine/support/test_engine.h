#pragma once

#include <optional>

#include "engine/runtime.h"
#include "engine/support/log_capture.h"
#include "support/temp_folder.h"
#include "support/waiting.h"

namespace Korvath::Testing {

/// An engine on a clock of its own, with a fresh data folder. Fixtures derive from it or hold one.
/// An error that is still in the log at the end fails the test; see `LogCapture::TakeErrors`.
class TestEngine {
public:
    explicit TestEngine(std::filesystem::path assetRoot = Engine::DefaultAssetRoot());
    ~TestEngine();

    /// Ends the engine and starts another on the same data, as a new run of the program would.
    void Restart();
    void Stop() { _runtime.reset(); }

    void Step(int frames = 1);
    void StepFor(double seconds);
    /// Steps until the condition holds, giving other threads time. Throws `TimeoutException` if it never does, naming
    /// the line that waited and, when `seen` is given, what it waited for and what it saw.
    void StepUntil(const std::function<bool()>& condition,
                   std::source_location where = std::source_location::current());
    void StepUntil(const std::function<bool()>& condition, const std::function<std::string()>& seen,
                   std::source_location where = std::source_location::current());
    /// Steps until the value that `read` gives matches; a timeout says what it was to match and what it was.
    template <typename Read, typename Matcher>
        requires(!std::invocable<Matcher>)
    void StepUntil(Read read, const Matcher& matcher, std::source_location where = std::source_location::current()) {
        ValueMatches condition(std::move(read), matcher);
        StepUntil(std::ref(condition), [&] { return condition.Seen(); }, where);
    }

    template <typename T>
    T Await(Task<T> task, std::source_location where = std::source_location::current()) {
        StepUntil([&] { return task.IsCompleted(); }, [] { return "the task to complete"; }, where);
        return task.Result();
    }

    TimeSpan FrameLength = Engine::FrameTime::FixedStep;
    ManualClock Clock;
    TempFolder DataFolder;
    LogCapture Logged;

private:
    std::filesystem::path _assetRoot;
    std::optional<Engine::Runtime> _runtime;
};

}  // namespace Korvath::Testing
