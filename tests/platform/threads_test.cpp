#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "platform/cancellation.h"
#include "platform/event.h"
#include "platform/main_thread.h"
#include "platform/task_completion_source.h"
#include "platform/thread_pool.h"
#include "support/waiting.h"

namespace Korvath {
namespace {

TEST(Event, KeepsCallingItsOtherHandlersWhileAnotherThreadSubscribesAndLeaves) {
    Event<int> event;
    std::atomic<int> steadyCalls = 0;
    const auto steady = event.Subscribe([&](int) { ++steadyCalls; });
    constexpr int raises = 2000;

    std::thread raiser([&] {
        for (int i = 0; i < raises; ++i) {
            event.Raise(i);
        }
    });
    for (int i = 0; i < 500; ++i) {
        // A call that the other thread began before the handler left may still run, so the count outlives this turn;
        // a raise after leaving never reaches the handler.
        const auto ownCalls = std::make_shared<std::atomic<int>>(0);
        auto passing = event.Subscribe([ownCalls](int value) { *ownCalls += value < 0 ? 1 : 0; });
        passing.Dispose();
        event.Raise(-1);
        EXPECT_EQ(*ownCalls, 0);
    }
    raiser.join();

    EXPECT_EQ(steadyCalls, raises + 500);
}

TEST(Cancellation, RunsEachActionOnceAndLateOnesAtOnce) {
    const CancellationTokenSource source;
    const auto linked = CancellationTokenSource::Linked(source.Token(), CancellationToken());
    int early = 0;
    int dropped = 0;
    int late = 0;
    const auto keep = linked.Token().Register([&] { ++early; });
    auto drop = linked.Token().Register([&] { ++dropped; });
    drop.Dispose();

    std::thread([&] { source.Cancel(); }).join();
    source.Cancel();
    const auto after = linked.Token().Register([&] { ++late; });

    EXPECT_TRUE(linked.IsCancellationRequested());
    EXPECT_EQ(early, 1);
    EXPECT_EQ(dropped, 0);
    EXPECT_EQ(late, 1);
    EXPECT_THROW(linked.Token().ThrowIfCancellationRequested(), OperationCanceledException);
    EXPECT_FALSE(CancellationToken().CanBeCanceled());
}

Task<bool> CancelledOnMainThread(Task<> wait) {
    try {
        co_await wait;
    } catch (const OperationCanceledException&) {
        co_return MainThread::IsCurrent();
    }
    co_return false;
}

TEST(Cancellation, CancellingFromThePoolEndsAWaitOnTheMainThread) {
    MainThread main;
    const TaskCompletionSource<> never;
    const CancellationTokenSource cancel;
    auto waiting = CancelledOnMainThread(never.GetTask(cancel.Token()));

    ThreadPool::Shared().Post([cancel] { cancel.Cancel(); });

    ASSERT_TRUE(Testing::Eventually([&] { return waiting.IsCompleted(); }, [&] { main.RunPending(); }));
    EXPECT_TRUE(waiting.Result());
    EXPECT_FALSE(never.IsCompleted());
}

TEST(ThreadPool, DestroyingItRunsWhatIsQueuedAndJoins) {
    std::atomic<int> done = 0;
    {
        ThreadPool pool(1);
        for (int i = 0; i < 20; ++i) {
            pool.Post([&] { ++done; });
        }
        // A thread of its own is joined too, however long its job takes.
        pool.StartThread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ++done;
        });
    }
    EXPECT_EQ(done, 21);
}

}  // namespace
}  // namespace Korvath
