/*
 * Drives the engine frame by frame with a chosen frame length and checks phase order, fixed steps,
 * delays, clocks, thread hops, logging and stored preferences. In the frame tests, handlers and
 * coroutines each append a letter to one shared string, so its content shows what ran and in which
 * order. Time moves only when a test steps or advances the clock, which makes exact expectations
 * possible. Restarting the engine drops its handlers, so they are added again afterwards.
 */
#include <gmock/gmock.h>

#include "engine/log.h"
#include "engine/maths.h"
#include "engine/support/test_engine.h"
#include "platform/files.h"
#include "platform/task_owner.h"

namespace Korvath::Engine {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

class Frames : public testing::Test, protected Testing::TestEngine {
protected:
    Task<> MarkAfter(FrameWait wait, char mark) {
        co_await wait;
        Marks += mark;
    }

    void MarkOn(Phase phase, char mark) {
        Runtime::Current().On(phase, [this, mark] { Marks += mark; }).Detach();
    }

    std::string Marks;
    // Declared after Marks, so tasks still waiting are gone before the string they write to.
    TaskOwner Tasks;
};

TEST_F(Frames, RunTheirPhasesInOrderEvenWhenOneFails) {
    Runtime::Current().On(Phase::Update, [] { throw Exception("broken"); }).Detach();
    // Handlers are added from the last phase to the first, so the expected order can only come
    // from the phases themselves. The letter at each index stands for the phase with that number.
    for (int phase = static_cast<int>(Phase::Destruction); phase >= 0; --phase) {
        MarkOn(static_cast<Phase>(phase), "ifualdx"[phase]);
    }
    Tasks.Run(MarkAfter(EndOfFrame(), 'E'));
    Tasks.Run(MarkAfter(NextFrame(), 'T'));

    Step();

    // The failing Update handler was added before the one that marks u, which still runs.
    // NextFrame resumes right after Update, and EndOfFrame just before Destruction.
    EXPECT_EQ(Marks, "ifuTaldEx");
    EXPECT_THAT(Logged.TakeErrors(), ElementsAre("Exception: broken"));
}

TEST_F(Frames, FixedStepsDoNotDependOnTheFrameRate) {
    for (const int rate : {30, 144}) {
        Restart();
        Marks.clear();
        MarkOn(Phase::FixedUpdate, 'f');
        // Integer division rounds down, so without the extra tick the frames could add up to just
        // under 2 s and lose the last of the 100 steps of 0.02 s.
        FrameLength = {TimeSpan::TicksPerSecond / rate + 1};
        Step(rate * 2);
        EXPECT_EQ(Marks.size(), 100u) << rate;
    }
}

TEST_F(Frames, AStallIsNotCaughtUp) {
    MarkOn(Phase::FixedUpdate, 'f');
    FrameLength = TimeSpan::FromSeconds(10);
    Step();
    // Ten seconds would be 500 steps of 0.02 s; a single frame runs 16 and drops the rest.
    EXPECT_EQ(Marks.size(), 16u);
}

TEST_F(Frames, PauseHoldsGameTimeDelaysOnly) {
    const CancellationTokenSource cancel;
    Tasks.Run(MarkAfter(Delay(TimeSpan::FromSeconds(1)), 'g'));
    Tasks.Run(MarkAfter(DelayRealtime(TimeSpan::FromSeconds(1)), 'r'));
    Tasks.Run(MarkAfter(DelayRealtime(TimeSpan::FromSeconds(1), cancel.Token()), 'c'));
    cancel.Cancel();

    Time().SetTimeScale(0);
    StepFor(2);
    EXPECT_EQ(Marks, "r");

    Time().SetTimeScale(2);
    // Half a real second at scale 2 is the one second of game time that the first delay still
    // needs in full.
    StepFor(0.5);
    EXPECT_EQ(Marks, "rg");
}

TEST_F(Frames, ATaskWhoseOwnerGoesMidDelayNeverResumes) {
    auto owner = std::make_unique<TaskOwner>();
    owner->Run(MarkAfter(Delay(TimeSpan::FromSeconds(1)), 'd'));
    owner->Run(MarkAfter(NextFrame(), 'n'));
    Step();
    owner->Run(MarkAfter(EndOfFrame(), 'e'));

    owner.reset();
    // Long enough for the one-second delay to have ended, so a d or e here would mean a task
    // outlived its owner.
    StepFor(2);

    EXPECT_EQ(Marks, "n");
}

TEST_F(Frames, ScaledTimeFollowsTheScaleAndRealTimeDoesNot) {
    float fixedDelta = 0;
    Runtime::Current().On(Phase::FixedUpdate, [&] { fixedDelta = Time().DeltaTime(); }).Detach();
    FrameLength = TimeSpan::FromMilliseconds(50);
    Time().SetTimeScale(2);

    Step(4);

    EXPECT_EQ(Time().FrameCount(), 4);
    EXPECT_FLOAT_EQ(Time().DeltaTime(), 0.1f);
    EXPECT_FLOAT_EQ(Time().UnscaledDeltaTime(), 0.05f);
    EXPECT_DOUBLE_EQ(Time().Now(), 0.4);
    EXPECT_DOUBLE_EQ(Time().UnscaledTime(), 0.2);
    // Four frames of 0.05 s at scale 2 give 0.4 s of game time, which is 20 whole fixed steps.
    // Inside FixedUpdate, DeltaTime reports the step of 0.02 and not the frame's 0.1.
    EXPECT_DOUBLE_EQ(Time().FixedTime(), 0.4);
    EXPECT_FLOAT_EQ(fixedDelta, 0.02f);
    // The clock moves without a frame, so only the realtime reading follows it; the others change
    // when a frame runs.
    Clock.Advance(TimeSpan::FromSeconds(1));
    EXPECT_DOUBLE_EQ(Time().RealtimeSinceStartup(), 1.2);
    EXPECT_DOUBLE_EQ(Time().UnscaledTime(), 0.2);
}

Task<bool> HopsToThePoolAndBack() {
    co_await SwitchToThreadPool();
    // Must be read before hopping back, as the answer depends on the thread that asks.
    const bool wasOnPool = !MainThread::IsCurrent();
    co_await SwitchToMainThread();
    co_return wasOnPool&& MainThread::IsCurrent();
}

TEST_F(Frames, WorkMovesToThePoolAndComesBackToTheMainThread) {
    EXPECT_TRUE(Await(HopsToThePoolAndBack()));
}

TEST_F(Frames, TheLogTellsItsListenersEveryLevel) {
    std::vector<LogType> heard;
    const auto listening =
        Log::MessageReceived().Subscribe([&](const LogMessage& message) { heard.push_back(message.Type); });
    const auto level = Log::SetConsoleLevel(LogType::Exception);
    Log::Info("i");
    Log::Warning("w");
    Log::Error("e");
    Log::Exception(std::make_exception_ptr(Exception("x")));
    // The level is static and would otherwise carry over into later tests.
    Log::SetConsoleLevel(level);

    EXPECT_THAT(heard, ElementsAre(LogType::Info, LogType::Warning, LogType::Error, LogType::Exception));
    EXPECT_THAT(Logged.TakeErrors(), ElementsAre("e", "Exception: x"));
}

class StoredPreferences : public testing::Test, protected Testing::TestEngine {
protected:
    const std::filesystem::path File = DataFolder / "preferences.json";
};

TEST_F(StoredPreferences, SurviveARestartInAPrivateFile) {
    Preferences().SetInt("level", -3);
    Preferences().SetFloat("speed", 2);
    Preferences().SetString("name", "Корват");

    Restart();

    EXPECT_EQ(Preferences().GetInt("level"), -3);
    EXPECT_EQ(Preferences().GetFloat("speed"), 2);
    EXPECT_EQ(Preferences().GetString("name"), "Корват");
    // The stored value is a string, so asking for an int gives the fallback.
    EXPECT_EQ(Preferences().GetInt("name", 9), 9);
    using std::filesystem::perms;
    EXPECT_EQ(status(File).permissions(), perms::owner_read | perms::owner_write);
}

TEST_F(StoredPreferences, ADamagedFileIsSetAside) {
    Files::Replace(File, R"({"level": 3, "na)");

    Restart();
    // New data and a frame come before the checks, so the copy set aside must survive later use of
    // the preferences.
    Preferences().SetInt("fresh", 1);
    Step();

    EXPECT_FALSE(Preferences().HasKey("level"));
    EXPECT_THAT(Logged.Texts(LogType::Warning), ElementsAre(HasSubstr("damaged")));
    EXPECT_EQ(Files::Read(File.string() + ".damaged"), R"({"level": 3, "na)");
}

TEST(Maths, PositiveYawTurnsForwardToTheRight) {
    using namespace Maths;
    EXPECT_LT(glm::distance(Euler({0, 90, 0}) * Forward, Right), 1e-5f);
    EXPECT_LT(Angle(LookRotation(Right), Euler({0, 90, 0})), 0.1f);
    // The yaw of 250 must come back as 250 and not as the equal turn of -110.
    EXPECT_LT(glm::distance(EulerAngles(Euler({20, 250, 40})), Vector3(20, 250, 40)), 0.01f);
    // Looking straight up is the degenerate case: forward is parallel to the up axis, so their
    // cross product is zero and gives no sideways direction.
    EXPECT_LT(glm::distance(LookRotation(Up) * Forward, Up), 1e-5f);
}

}  // namespace
}  // namespace Korvath::Engine
